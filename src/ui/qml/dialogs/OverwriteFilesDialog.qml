import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// Whether to replace files that exist already: yes true, no false; cancel gives up, so it
// closes without an answer just like a dismissal.
AppDialog {
    id: dialog

    property string names
    property bool hasNames: false
    property string yesLabel
    property string noLabel
    property string cancelLabel

    Label {
        objectName: "dialogText"
        Layout.fillWidth: true
        visible: dialog.hasNames
        text: dialog.names
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
    }

    actions: [
        Button {
            objectName: "yesButton"
            flat: true
            text: dialog.yesLabel
            onClicked: dialog.answer(true)
        },
        Button {
            objectName: "noButton"
            flat: true
            text: dialog.noLabel
            onClicked: dialog.answer(false)
        },
        FilledButton {
            objectName: "cancelButton"
            text: dialog.cancelLabel
            onClicked: dialog.dismiss()
        }
    ]
}
