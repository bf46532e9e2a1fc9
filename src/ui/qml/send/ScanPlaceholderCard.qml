import QtQuick
import Quendrel

// The shape of a device tile without words; a band of light crosses it while a scan runs.
ShimmerBox {
    id: box
    objectName: "scanPlaceholder"
    property bool scanning: false
    readonly property color faint: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.12)

    shimmering: scanning
    implicitWidth: card.implicitWidth
    implicitHeight: card.implicitHeight

    DeviceCard {
        id: card
        width: box.width
        tappable: false
        iconName: "devices"
        iconColor: box.faint
        // The views below are built by the card's loaders in this file's context, where the
    // linter of Qt 6.4 does not follow ids.
    // qmllint disable unqualified
    titleView: Component {
            Item {
                implicitHeight: titleBar.implicitHeight
                PlaceholderBar {
                    id: titleBar
                    text: "PC, Mac, Linux"
                    fontSize: 20
                    background: box.faint
                }
            }
        }
        subtitleView: Component {
            Row {
                spacing: 10
                PlaceholderBar {
                    text: "Linux"
                    background: box.faint
                }
                PlaceholderBar {
                    text: "192.168.0.1"
                    background: box.faint
                }
            }
        }
    }
    // qmllint enable unqualified
}
