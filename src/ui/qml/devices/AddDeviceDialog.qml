pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The devices found nearby that can be paired, and the way to type an address instead. A tap
// picks (the opener sends the request once the dialog has closed); Cancel picks nothing.
AppDialog {
    id: dialog
    objectName: "addDeviceDialog"

    readonly property FormRequest formRequest: request as FormRequest
    property AddDeviceViewModel vm: formRequest ? formRequest.addDevice : null

    function pick(row: int) {
        if (!vm)
            return
        vm.pick(row)
        answerWith(() => formRequest.confirm())
    }

    title: vm ? vm.title : ""
    onOpened: if (vm) vm.scanOnDialogOpen()

    titleExtras: [
        ScanButton {
            scanning: dialog.vm !== null && dialog.vm.scanning
            focusPolicy: Qt.NoFocus
        }
    ]

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0

        Label {
            objectName: "noUnpairedDevices"
            Layout.fillWidth: true
            Layout.bottomMargin: 12
            visible: dialog.vm !== null && dialog.vm.empty
            text: dialog.vm ? dialog.vm.emptyText : ""
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            opacity: 0.6
        }

        Repeater {
            model: dialog.vm ? dialog.vm.devices : null
            ItemDelegate {
                id: nearbyRow
                required property int index
                required property string name
                required property string iconName
                objectName: "nearbyDevice"
                Layout.fillWidth: true
                leftPadding: 0
                contentItem: RowLayout {
                    spacing: 16
                    DialogIcon { name: nearbyRow.iconName; color: Material.foreground }
                    Label {
                        objectName: "nearbyDeviceName"
                        Layout.fillWidth: true
                        // Set, not implied by the text: a Latin name keeps to the start edge
                        // right to left.
                        horizontalAlignment: Text.AlignLeft
                        text: nearbyRow.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                }
                onClicked: dialog.pick(nearbyRow.index)
            }
        }

        MenuSeparator {
            Layout.fillWidth: true
        }

        ItemDelegate {
            id: lookUpRow
            objectName: "lookUpRow"
            Layout.fillWidth: true
            leftPadding: 0
            contentItem: RowLayout {
                spacing: 16
                DialogIcon { name: "search"; color: Material.foreground }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignLeft
                    text: dialog.vm ? dialog.vm.lookUpText : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }
            onClicked: {
                if (!dialog.vm)
                    return
                dialog.vm.chooseLookUp()
                dialog.answerWith(() => dialog.formRequest.confirm())
            }
        }
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: dialog.vm ? dialog.vm.cancelLabel : ""
            onClicked: dialog.dismiss()
        }
    ]
}
