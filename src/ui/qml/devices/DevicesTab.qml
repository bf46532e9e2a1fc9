import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The paired devices in the person's order: drag to reorder, tap to edit, the delete button to
// unpair. Rows are cards on wider windows, plain rows on narrow ones.
Item {
    id: tab
    objectName: "devicesTab"

    // The shell passes its own width, which is the window's.
    property real windowWidth: Window.width
    readonly property bool wide: Devices.isWide(windowWidth)
    // Where the first Tab goes: the shell's button that adds a device.
    property Item mainAction: null

    ReorderableCardList {
        id: list
        objectName: "pairedDevicesList"
        visible: !Devices.empty
        width: Math.min(tab.width, Devices.maxWidth)
        height: tab.height
        anchors.horizontalCenter: parent.horizontalCenter
        model: Devices.pairedDevices
        wide: tab.wide
        dragByHandle: Devices.dragByHandle
        sideMargin: Devices.sideMargin(tab.windowWidth)
        verticalMargin: Devices.verticalMargin(tab.windowWidth)
        onReordered: (oldIndex, gap) => Devices.drop(oldIndex, gap)
        onRowTapped: index => Devices.edit(index)
        rowContent: Component {
            Item {
                id: row
                property var rowModel
                objectName: "pairedDeviceTile"
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    spacing: 16
                    Icon {
                        name: row.rowModel ? row.rowModel.iconName : ""
                        color: Theme.onSurface
                    }
                    Label {
                        objectName: "deviceName"
                        // Set, not implied by the text: a Latin name keeps to the start edge right to left.
                        horizontalAlignment: Text.AlignLeft
                        Layout.fillWidth: true
                        text: row.rowModel ? row.rowModel.name : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    ToolButton {
                        id: deleteButton
                        objectName: "deleteButton"
                        contentItem: Icon { name: "delete"; color: Theme.onSurface }
                        AppToolTip { text: Devices.deleteLabel; visible: deleteButton.hovered }
                        onClicked: if (row.rowModel) Devices.remove(row.rowModel.index)
                    }
                }
            }
        }
    }

    Label {
        objectName: "noPairedDevices"
        visible: Devices.empty
        anchors.centerIn: parent
        width: Math.min(tab.width, Devices.maxWidth)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: Devices.emptyText
        textFormat: Text.PlainText
        color: Theme.onSurfaceVariant
    }
}
