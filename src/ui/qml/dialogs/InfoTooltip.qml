import QtQuick
import QtQuick.Controls.Material
import Quendrel

// A small info icon; hovering or a long press shows `text` below it, wrapped at 300.
Item {
    id: tip

    property string text
    property bool pressShown: false
    readonly property real maxTextWidth: 300
    readonly property alias tooltip: toolTip

    implicitWidth: icon.implicitWidth
    implicitHeight: icon.implicitHeight

    DialogIcon {
        id: icon
        anchors.centerIn: parent
        name: "info"
        size: 18
        color: Material.foreground
        opacity: 0.7
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        onLongPressed: tip.pressShown = true
        onTapped: tip.pressShown = false
    }

    AppToolTip {
        id: toolTip
        objectName: "infoToolTip"
        visible: hover.hovered || tip.pressShown
        y: tip.height + 4
        x: (tip.width - width) / 2
        width: Math.min(tip.maxTextWidth, contentItem.implicitWidth) + leftPadding + rightPadding
        onClosed: tip.pressShown = false

        contentItem: Label {
            objectName: "infoToolTipText"
            text: tip.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: toolTip.Material.foreground
        }
    }
}
