pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The language of the interface, or the system's: one radio tile per choice, the one stored
// selected. Choosing another closes the dialog once it is applied. On a desktop the title row
// also exports the chosen language's translation file.
AppDialog {
    id: dialog
    objectName: "languageDialog"

    readonly property FormRequest formRequest: request as FormRequest
    property LanguageDialogViewModel vm: formRequest ? formRequest.language : null

    title: vm ? vm.title : ""

    Connections {
        target: dialog.vm
        function onCloseRequested() {
            dialog.dismiss()
        }
    }

    titleExtras: [
        ToolButton {
            id: exportButton
            objectName: "exportButton"
            visible: dialog.vm !== null && dialog.vm.canExport
            Layout.alignment: Qt.AlignVCenter
            contentItem: DialogIcon {
                name: "edit"
                color: Material.foreground
            }
            AppToolTip {
                objectName: "exportToolTip"
                text: dialog.vm ? dialog.vm.exportTooltip : ""
                visible: exportButton.hovered
                delay: 500
            }
            onClicked: {
                if (dialog.vm)
                    dialog.vm.exportTranslation()
            }
        }
    ]

    ColumnLayout {
        objectName: "languageChoices"
        Layout.fillWidth: true
        spacing: 0

        Repeater {
            model: dialog.vm ? dialog.vm.choiceLabels : []

            // The whole row takes the tap, radio first as in a list tile.
            RadioButton {
                id: tile
                required property int index
                required property string modelData

                objectName: "languageTile" + index
                Layout.fillWidth: true
                text: modelData
                // Each name starts where the others do, also one written right to left.
                contentItem: Label {
                    text: tile.text
                    textFormat: Text.PlainText
                    leftPadding: !tile.mirrored ? tile.indicator.width + tile.spacing : 0
                    rightPadding: tile.mirrored ? tile.indicator.width + tile.spacing : 0
                    horizontalAlignment: Text.AlignLeft
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideRight
                }
                // The setting decides which tile is on; a tap only asks for it.
                checkable: false
                checked: dialog.vm !== null && dialog.vm.selectedIndex === index
                onClicked: {
                    if (dialog.vm)
                        dialog.vm.choose(tile.index)
                }
            }
        }
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: dialog.vm ? dialog.vm.cancelLabel : ""
            onClicked: dialog.dismiss()
        }
    ]
}
