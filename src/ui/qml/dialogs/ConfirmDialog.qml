import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// A yes/no question: true from the filled button, false from cancel, none when dismissed.
AppDialog {
    id: dialog

    readonly property QuestionRequest questionRequest: request as QuestionRequest
    readonly property string text: questionRequest ? questionRequest.text : ""

    function answer(yes) {
        answerWith(() => questionRequest.answer(yes))
    }

    title: questionRequest ? questionRequest.title : ""

    Label {
        objectName: "dialogText"
        Layout.fillWidth: true
        visible: dialog.questionRequest !== null && dialog.questionRequest.hasText
        text: dialog.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: Texts.cancel
            onClicked: dialog.answer(false)
        },
        FilledButton {
            objectName: "okButton"
            text: Texts.ok
            onClicked: dialog.answer(true)
        }
    ]
}
