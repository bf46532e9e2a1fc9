import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// One sender to choose, with the icon of its kind of device and its unread count.
CountBadge {
    id: chip

    property string label
    property string iconName
    property bool selected: false

    signal chosen

    // The badge shows `text`, the unread count the view model wrote.
    Rectangle {
        objectName: "chipBody"
        width: content.implicitWidth + 24
        height: 32
        radius: 8
        color: chip.selected ? Theme.secondaryContainer : (touch.containsMouse ? Theme.surfaceVariant : "transparent")
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 6
            Icon {
                visible: chip.iconName !== ""
                name: chip.iconName
                size: 18
                color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurfaceVariant
            }
            Label {
                objectName: "chipLabel"
                text: chip.label
                textFormat: Text.PlainText
                color: chip.selected ? Theme.onSecondaryContainer : Theme.onSurface
            }
        }
        MouseArea {
            id: touch
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.chosen()
        }
    }
}
