import QtQuick
import QtQuick.Controls.Material
import Quendrel

// A rounded card: an icon at the start, a title over a subtitle beside it, and optionally a
// large faint icon behind them at the end edge. The whole surface is the tap target.
ItemDelegate {
    id: card
    property string iconName
    property color iconColor: Theme.onSurface
    property color cardColor: Theme.cardColor
    // Empty: no icon behind the content.
    property string decorationIcon
    property Component titleView
    property Component subtitleView
    // Without it the card takes no taps.
    property bool tappable: true

    signal tapped()

    enabled: tappable
    padding: 16
    topInset: 0
    bottomInset: 0
    implicitHeight: contentRow.implicitHeight + 2 * padding

    background: Rectangle {
        radius: 12
        color: card.cardColor
        clip: true
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: Theme.onSurface
            opacity: card.down ? 0.12 : card.hovered ? 0.06 : 0
        }
        Icon {
            visible: card.decorationIcon.length > 0
            name: card.decorationIcon
            size: 110
            color: card.iconColor
            opacity: 0.06
            anchors.right: parent.right
            anchors.rightMargin: -20
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    // The card's own content, built at once: the size above reads it, and no style default
    // would be spared by deferring it.
    // qmllint disable deferred-property-id
    contentItem: Item {
        implicitHeight: contentRow.implicitHeight
        Row {
            id: contentRow
            width: parent.width
            spacing: 15
            Icon {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                name: card.iconName
                size: 46
                color: card.iconColor
            }
            Column {
                width: contentRow.width - icon.width - contentRow.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                Loader {
                    width: parent.width
                    sourceComponent: card.titleView
                }
                Loader {
                    width: parent.width
                    sourceComponent: card.subtitleView
                }
            }
        }
    }

    onClicked: if (tappable) tapped()
}
