import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The name the user gives a paired device and its three permissions. OK closes with the
// editor's values (the opener reads them from `editor`), Cancel and dismissal with none.
AppDialog {
    id: dialog
    objectName: "editPairedDeviceDialog"

    readonly property FormRequest formRequest: request as FormRequest
    property PairedDeviceEditor editor: formRequest ? formRequest.editor : null

    function finishNameEditing() {
        if (editor)
            nameField.text = editor.finishNameEditing(nameField.text)
    }

    function confirm() {
        if (editor)
            editor.confirm(nameField.text)
        answerWith(() => formRequest.confirm())
    }

    titleExtras: [
        Label {
            objectName: "nameLabel"
            Layout.fillWidth: true
            visible: !dialog.editor || !dialog.editor.editing
            text: dialog.editor ? dialog.editor.name : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 22
        },
        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            visible: dialog.editor !== null && dialog.editor.editing
            selectByMouse: true
            // The field holds the name from the start; later it keeps what was typed.
            Component.onCompleted: text = dialog.editor ? dialog.editor.name : ""
            onVisibleChanged: if (visible) forceActiveFocus()
            onAccepted: dialog.finishNameEditing()
        },
        ToolButton {
            id: nameButton
            objectName: dialog.editor && dialog.editor.editing ? "doneButton" : "editNameButton"
            focusPolicy: Qt.NoFocus
            contentItem: DialogIcon {
                name: dialog.editor && dialog.editor.editing ? "check" : "edit"
                color: Material.foreground
            }
            AppToolTip {
                text: dialog.editor && dialog.editor.editing ? Texts.done : Texts.editName
                visible: nameButton.hovered
                delay: 500
            }
            onClicked: {
                if (!dialog.editor)
                    return
                if (dialog.editor.editing)
                    dialog.finishNameEditing()
                else
                    dialog.editor.startEditing()
            }
        }
    ]

    // The rows sit close together; the dialog's own spacing is meant for blocks of text.
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 0

        Label {
            objectName: "permissionsLabel"
            Layout.fillWidth: true
            text: Texts.permissions
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }

        CheckBox {
            objectName: "allowUploadBox"
            Layout.fillWidth: true
            leftPadding: 0
            text: Texts.uploadFilesLabel
            checked: dialog.editor ? dialog.editor.allowUpload : false
            onToggled: if (dialog.editor) dialog.editor.allowUpload = checked
        }

        CheckBox {
            objectName: "allowOverwriteBox"
            Layout.fillWidth: true
            leftPadding: 0
            text: Texts.overwriteFilesLabel
            checked: dialog.editor ? dialog.editor.allowOverwrite : false
            onToggled: if (dialog.editor) dialog.editor.allowOverwrite = checked
        }

        MenuSeparator {
            Layout.fillWidth: true
        }

        SwitchDelegate {
            objectName: "hideDeviceSwitch"
            Layout.fillWidth: true
            leftPadding: 0
            text: Texts.hideFromList
            checked: dialog.editor ? dialog.editor.hideDevice : false
            onToggled: if (dialog.editor) dialog.editor.hideDevice = checked
        }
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
            onClicked: dialog.confirm()
        }
    ]
}
