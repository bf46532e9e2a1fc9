import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// Whether to replace files that exist already: yes true, no false; cancel gives up, so it
// closes without an answer just like a dismissal.
AppDialog {
    id: dialog

    readonly property QuestionRequest questionRequest: request as QuestionRequest

    function answer(yes) {
        answerWith(() => questionRequest.answer(yes))
    }

    title: Texts.overwriteFilesQuestion

    Label {
        objectName: "dialogText"
        Layout.fillWidth: true
        visible: dialog.questionRequest !== null && dialog.questionRequest.hasText
        text: dialog.questionRequest ? dialog.questionRequest.text : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    actions: [
        Button {
            objectName: "yesButton"
            flat: true
            text: Texts.yesLabel
            onClicked: dialog.answer(true)
        },
        Button {
            objectName: "noButton"
            flat: true
            text: Texts.no
            onClicked: dialog.answer(false)
        },
        FilledButton {
            objectName: "cancelButton"
            text: Texts.cancel
            onClicked: dialog.dismiss()
        }
    ]
}
