import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// A row of a settings card bound to one on/off setting. A tap anywhere on the row asks for the
// other value; the switch asks for the value it was moved to. What shows is always the stored
// value, so a change that was not stored springs back.
ItemDelegate {
    id: tile

    property string iconName
    property bool mirrorIcon: false
    property SettingSwitch setting: null
    readonly property bool value: setting !== null && setting.value

    function request(wanted: bool) {
        if (setting)
            setting.request(wanted)
    }

    width: parent ? parent.width : implicitWidth
    leftPadding: 16
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4

    onClicked: request(!value)

    contentItem: RowLayout {
        spacing: 16

        DialogIcon {
            objectName: "entryIcon"
            name: tile.iconName
            color: Theme.onSurfaceVariant
            transform: Scale {
                origin.x: 12
                xScale: tile.mirrorIcon ? -1 : 1
            }
        }
        Label {
            objectName: "entryTitle"
            Layout.fillWidth: true
            text: tile.setting ? tile.setting.title : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
            color: Theme.onSurface
        }
        Switch {
            objectName: "entrySwitch"
            checked: tile.value
            onToggled: {
                const wanted = checked
                checked = Qt.binding(() => tile.value)
                tile.request(wanted)
            }
        }
    }
}
