import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// A password or PIN, hidden unless the eye button shows it. The text goes back exactly as
// typed: blanks may be part of a password.
AppDialog {
    id: dialog

    readonly property TextRequest textRequest: request as TextRequest
    readonly property bool digitsOnly: textRequest !== null && textRequest.digitsOnly
    property bool shown: false

    function submit() {
        answerWith(() => textRequest.answer(field.text))
    }

    title: Texts.passwordShort

    DigitsOnlyValidator {
        id: digitsValidator
    }

    TextField {
        id: field
        objectName: "pinField"
        Layout.fillWidth: true
        selectByMouse: true
        echoMode: dialog.shown ? TextInput.Normal : TextInput.Password
        validator: dialog.digitsOnly ? digitsValidator : null
        inputMethodHints: dialog.digitsOnly ? Qt.ImhDigitsOnly : Qt.ImhSensitiveData
                                              | Qt.ImhNoPredictiveText
        rightPadding: eyeButton.width + 4
        onAccepted: dialog.submit()

        ToolButton {
            id: eyeButton
            objectName: "eyeButton"
            readonly property string tip: dialog.shown ? Texts.hide : Texts.show
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            // The field keeps the keyboard focus while the button is pressed.
            focusPolicy: Qt.NoFocus
            contentItem: DialogIcon {
                name: dialog.shown ? "visibility_off" : "visibility"
                color: Material.foreground
                opacity: 0.7
            }
            AppToolTip {
                text: eyeButton.tip
                visible: eyeButton.hovered
                delay: 500
            }
            onClicked: dialog.shown = !dialog.shown
        }
    }

    Label {
        objectName: "hintLabel"
        Layout.fillWidth: true
        text: dialog.textRequest ? dialog.textRequest.hint : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        visible: text !== ""
        color: dialog.textRequest && dialog.textRequest.hintIsError ? Theme.error : Material.foreground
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
