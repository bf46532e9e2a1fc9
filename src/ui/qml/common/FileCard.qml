import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// A rounded card around a FileTile that reacts to taps and long presses over its whole area.
Item {
    id: card

    // Empty: no tooltip.
    property string tooltip
    // The height the tooltip keeps clear of the card's centre; below 0 the default place.
    property real cardHeight: -1
    readonly property alias hovered: touch.hovered
    default property alias tile: body.data
    // Drawn behind the tile; a tile without a background of its own still shows as a card.
    property color cardColor: "transparent"

    signal tapped
    signal longPressed

    ItemDelegate {
        id: touch
        anchors.fill: parent
        padding: 0
        background: Rectangle {
            radius: 10
            color: touch.down ? Theme.surfaceVariant : card.cardColor
        }
        onClicked: card.tapped()
        onPressAndHold: card.longPressed()
    }

    // Above the touch feedback; it takes no presses, so they reach the card.
    Item {
        id: body
        anchors.fill: parent
        clip: true
    }

    AppToolTip {
        objectName: "cardToolTip"
        text: card.tooltip
        visible: touch.hovered && card.tooltip !== ""
        y: card.cardHeight >= 0 ? card.height / 2 + card.cardHeight / 2 + 5 : card.height
    }
}
