import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// One line of text. OK and Enter hand the field's text back; the opener trims it.
AppDialog {
    id: dialog

    readonly property TextRequest textRequest: request as TextRequest

    function submit() {
        answerWith(() => textRequest.answer(field.text))
    }

    title: textRequest ? textRequest.title : ""

    TextField {
        id: field
        objectName: "textField"
        Layout.fillWidth: true
        selectByMouse: true
        onAccepted: dialog.submit()
        // Put in once: what is typed afterwards is the person's.
        Component.onCompleted: text = dialog.textRequest ? dialog.textRequest.initialValue : ""
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: Texts.cancel
            onClicked: dialog.dismiss()
        },
        FilledButton {
            objectName: "okButton"
            text: Texts.ok
            onClicked: dialog.submit()
        }
    ]

    onOpened: field.forceActiveFocus()
}
