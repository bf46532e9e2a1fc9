import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// One line of text. OK and Enter hand the field's text back; the opener trims it.
AppDialog {
    id: dialog

    property string initialValue
    property string cancelLabel
    property string okLabel

    function submit() {
        answer(field.text)
    }

    TextField {
        id: field
        objectName: "textField"
        Layout.fillWidth: true
        selectByMouse: true
        onAccepted: dialog.submit()
        // Put in once; later changes of initialValue must not overwrite what was typed.
        Component.onCompleted: text = dialog.initialValue
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: dialog.cancelLabel
            onClicked: dialog.dismiss()
        },
        FilledButton {
            objectName: "okButton"
            text: dialog.okLabel
            onClicked: dialog.submit()
        }
    ]

    onOpened: field.forceActiveFocus()
}
