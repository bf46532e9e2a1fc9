import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// An address typed as IP[:port], looked up when submitted; a device that answers is asked to
// pair once this dialog has closed. A failed lookup leaves the text for another try.
AppDialog {
    id: dialog
    objectName: "addByAddressDialog"

    readonly property FormRequest formRequest: request as FormRequest
    property AddByAddressViewModel vm: formRequest ? formRequest.addByAddress : null

    function submit() {
        if (vm)
            vm.submit(addressField.text)
    }

    title: vm ? vm.title : ""
    onOpened: addressField.forceActiveFocus()

    Connections {
        target: dialog.vm
        function onCloseRequested() {
            dialog.dismiss()
        }
    }

    Label {
        objectName: "portHint"
        Layout.fillWidth: true
        text: dialog.vm ? dialog.vm.portHint : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    TextField {
        id: addressField
        objectName: "addressField"
        Layout.fillWidth: true
        placeholderText: dialog.vm ? dialog.vm.addressHint : ""
        enabled: dialog.vm !== null && !dialog.vm.busy
        selectByMouse: true
        onAccepted: dialog.submit()
    }

    RowLayout {
        objectName: "failedRow"
        Layout.fillWidth: true
        visible: dialog.vm !== null && dialog.vm.failed
        spacing: 8
        DialogIcon { name: "error"; color: Theme.error }
        Label {
            Layout.fillWidth: true
            text: dialog.vm ? dialog.vm.failedText : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
        }
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: dialog.vm ? dialog.vm.cancelLabel : ""
            onClicked: dialog.dismiss()
        },
        FilledButton {
            objectName: "submitButton"
            text: dialog.vm ? dialog.vm.submitLabel : ""
            enabled: dialog.vm !== null && !dialog.vm.busy
            onClicked: dialog.submit()
        }
    ]
}
