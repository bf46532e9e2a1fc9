import QtQuick
import QtQuick.Controls.Material
import Quendrel

// One nearby device: its name, and under it either its model and address or the progress of
// the transfer to it.
DeviceCard {
    id: tile
    property string titleText
    property string modelText
    property string ip
    property bool hasProgress: false
    property real progress: 0

    decorationIcon: "wifi"

    // The views below are built by the card's loaders in this file's context, where the
    // linter of Qt 6.4 does not follow ids.
    // qmllint disable unqualified
    titleView: Component {
        Label {
            objectName: "deviceTitle"
            // Set, not implied by the text: a Latin name keeps to the start edge right to left.
            horizontalAlignment: Text.AlignLeft
            text: tile.titleText
            textFormat: Text.PlainText
            font.pixelSize: 20
            elide: Text.ElideRight
        }
    }
    subtitleView: Component {
        Item {
            implicitHeight: Math.max(info.implicitHeight, bar.implicitHeight)
            Flow {
                id: info
                objectName: "deviceInfo"
                width: parent.width
                spacing: 10
                opacity: tile.hasProgress ? 0 : 1
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
                Label {
                    objectName: "deviceModel"
                    text: tile.modelText
                    textFormat: Text.PlainText
                    color: Theme.onSurfaceVariant
                }
                Label {
                    objectName: "deviceIp"
                    text: tile.ip
                    textFormat: Text.PlainText
                    color: Theme.onSurfaceVariant
                }
            }
            ProgressBar {
                id: bar
                objectName: "deviceProgress"
                width: parent.width
                anchors.verticalCenter: parent.verticalCenter
                value: tile.progress
                opacity: tile.hasProgress ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
            }
        }
    }
    // qmllint enable unqualified
}
