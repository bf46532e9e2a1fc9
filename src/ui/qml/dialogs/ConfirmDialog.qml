import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// A yes/no question: true from the filled button, false from cancel, none when dismissed.
AppDialog {
    id: dialog

    property string text
    property bool hasText: false
    property string cancelLabel
    property string okLabel

    Label {
        objectName: "dialogText"
        Layout.fillWidth: true
        visible: dialog.hasText
        text: dialog.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: dialog.cancelLabel
            onClicked: dialog.answer(false)
        },
        FilledButton {
            objectName: "okButton"
            text: dialog.okLabel
            onClicked: dialog.answer(true)
        }
    ]
}
