import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The server port, multicast discovery and the address scan. Nothing is stored before OK (or
// Enter in a field); a field switched off keeps its text and OK stores it all the same. The
// dialog closes with the stored port once `form` has written everything; a port or range it
// refuses keeps the dialog open with that field marked and its reason below it.
AppDialog {
    id: dialog
    objectName: "networkSettingsDialog"

    readonly property FormRequest formRequest: request as FormRequest
    property NetworkSettingsForm form: formRequest ? formRequest.network : null
    readonly property bool portFaulty: form !== null && form.portError !== ""
    readonly property bool rangeFaulty: form !== null && form.rangeError !== ""

    function save() {
        if (form)
            form.save()
    }

    title: form ? form.title : ""

    titleExtras: [
        Label {
            id: firewallLink
            objectName: "firewallLink"
            Layout.alignment: Qt.AlignVCenter
            text: dialog.form ? dialog.form.firewallLabel : ""
            textFormat: Text.PlainText
            font.underline: true
            color: Theme.primary

            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: if (dialog.form) dialog.form.updateFirewallRules()
            }
        }
    ]

    Connections {
        target: dialog.form
        function onSaved(port) {
            dialog.answerWith(() => dialog.formRequest.confirmPort(port))
        }
    }

    // The first refused field takes the focus, so its marked line shows where to mend.
    onPortFaultyChanged: if (portFaulty) portField.forceActiveFocus()
    onRangeFaultyChanged: if (rangeFaulty && !portFaulty) rangeField.forceActiveFocus()

    DigitsOnlyValidator {
        id: digitsValidator
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        TextField {
            id: portField
            objectName: "portField"
            Layout.fillWidth: true
            selectByMouse: true
            placeholderText: dialog.form ? dialog.form.portExample : ""
            validator: digitsValidator
            inputMethodHints: Qt.ImhDigitsOnly
            Material.accent: dialog.portFaulty ? Theme.error : Theme.primary
            Component.onCompleted: text = dialog.form ? dialog.form.portText : ""
            onTextChanged: if (dialog.form) dialog.form.portText = text
            onAccepted: dialog.save()
        }
        InfoTooltip {
            objectName: "portTooltip"
            text: dialog.form ? dialog.form.portHint : ""
        }
    }

    Label {
        objectName: "portError"
        Layout.fillWidth: true
        visible: dialog.portFaulty
        text: dialog.form ? dialog.form.portError : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font.pixelSize: 12
    }

    SwitchDelegate {
        objectName: "multicastSwitch"
        Layout.fillWidth: true
        leftPadding: 0
        rightPadding: 0
        text: dialog.form ? dialog.form.multicastLabel : ""
        checked: dialog.form ? dialog.form.multicastScan : false
        onToggled: if (dialog.form) dialog.form.multicastScan = checked
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        TextField {
            id: groupField
            objectName: "groupField"
            Layout.fillWidth: true
            selectByMouse: true
            enabled: dialog.form !== null && dialog.form.multicastScan
            placeholderText: dialog.form ? dialog.form.groupExample : ""
            Component.onCompleted: text = dialog.form ? dialog.form.groupText : ""
            onTextChanged: if (dialog.form) dialog.form.groupText = text
            onAccepted: dialog.save()
        }
        InfoTooltip {
            objectName: "groupTooltip"
            text: dialog.form ? dialog.form.groupHint : ""
        }
    }

    SwitchDelegate {
        objectName: "scanSwitch"
        Layout.fillWidth: true
        leftPadding: 0
        rightPadding: 0
        text: dialog.form ? dialog.form.scanLabel : ""
        checked: dialog.form ? dialog.form.fullNetScan : false
        onToggled: if (dialog.form) dialog.form.fullNetScan = checked
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        TextField {
            id: rangeField
            objectName: "rangeField"
            Layout.fillWidth: true
            selectByMouse: true
            enabled: dialog.form !== null && dialog.form.fullNetScan
            Material.accent: dialog.rangeFaulty ? Theme.error : Theme.primary
            placeholderText: dialog.form ? dialog.form.rangeExample : ""
            Component.onCompleted: text = dialog.form ? dialog.form.rangeText : ""
            onTextChanged: if (dialog.form) dialog.form.rangeText = text
            onAccepted: dialog.save()
        }
        InfoTooltip {
            objectName: "rangeTooltip"
            text: dialog.form ? dialog.form.rangeHint : ""
        }
    }

    Label {
        objectName: "rangeError"
        Layout.fillWidth: true
        visible: dialog.rangeFaulty
        text: dialog.form ? dialog.form.rangeError : ""
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.error
        font.pixelSize: 12
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: dialog.form ? dialog.form.cancelLabel : ""
            onClicked: dialog.dismiss()
        },
        FilledButton {
            objectName: "okButton"
            text: dialog.form ? dialog.form.okLabel : ""
            enabled: dialog.form !== null && !dialog.form.saving
            onClicked: dialog.save()
        }
    ]
}
