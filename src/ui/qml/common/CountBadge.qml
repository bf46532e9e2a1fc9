import QtQuick
import Quendrel

// The unread count at the top-end corner of an icon; nothing below 1.
Item {
    id: root
    property string text  // from the view model: "", "7" or "99+"
    default property alias carrier: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item { id: holder; anchors.fill: parent }

    Rectangle {
        id: badge
        objectName: "countBadge"
        visible: root.text.length > 0
        color: Theme.error
        radius: height / 2
        height: 16
        width: Math.max(16, label.implicitWidth + 8)
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: -width / 2
        Text {
            id: label
            anchors.centerIn: parent
            // Digits and "+" have no direction of their own: without the mark a right-to-left
            // window would show "+99".
            text: "\u200E" + root.text
            color: Theme.onError
            font.pixelSize: 11
            textFormat: Text.PlainText
        }
        // Slides in when it appears; goes at once.
        NumberAnimation on anchors.topMargin { running: badge.visible; from: -12; to: -4; duration: 500 }
    }
}
