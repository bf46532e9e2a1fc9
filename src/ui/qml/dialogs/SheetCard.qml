import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts

// The card of a bottom sheet: centred, at most 400 wide, standing on the bottom edge of the
// window, so only its top corners are rounded.
Item {
    id: card

    property string title
    property string subtitle
    property color background: Material.dialogColor
    property color foreground: Material.foreground
    property real topPadding: 15
    property real bottomPadding: 15
    property real leftPadding: 15
    property real rightPadding: 15
    // The part of the window under system bars; nothing may be drawn there.
    property real bottomInset: 0
    readonly property real maxWidth: 400
    readonly property real radius: 16
    default property alias content: contentColumn.data

    signal dragDismissed

    width: Math.min(maxWidth, parent ? parent.width : maxWidth)
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    implicitHeight: column.implicitHeight + topPadding + bottomPadding + bottomInset

    // Swipe down to dismiss: the card follows the finger and goes once it is a quarter down.
    transform: Translate {
        y: dragHandler.active ? Math.max(0, dragHandler.translation.y) : 0
    }

    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: card.background
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: Math.min(card.radius, parent.height)
        color: card.background
    }

    // Takes the presses on the card, so that only those beside it count as outside.
    MouseArea {
        anchors.fill: parent
    }

    DragHandler {
        id: dragHandler
        target: null
        xAxis.enabled: false
        onActiveChanged: {
            if (!active && translation.y > card.height / 4)
                card.dragDismissed()
        }
    }

    ColumnLayout {
        id: column
        x: card.leftPadding
        y: card.topPadding
        width: card.width - card.leftPadding - card.rightPadding
        spacing: 10

        Label {
            objectName: "sheetTitle"
            Layout.fillWidth: true
            text: card.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 22
            font.bold: true
            color: card.foreground
        }

        Label {
            objectName: "sheetSubtitle"
            Layout.fillWidth: true
            visible: card.subtitle !== ""
            text: card.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: card.foreground
        }

        ColumnLayout {
            id: contentColumn
            Layout.fillWidth: true
            Layout.topMargin: 5
            spacing: 10
        }
    }
}
