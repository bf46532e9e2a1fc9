pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The accent colour of the app's colours, or the system's colours. Every change is stored at
// once; Cancel puts back the colour the dialog opened with, OK keeps the one chosen, and a tap
// outside keeps whatever was stored last.
AppDialog {
    id: dialog

    readonly property FormRequest formRequest: request as FormRequest
    property AccentColorDialogViewModel vm: formRequest ? formRequest.accentColor : null

    title: Texts.primaryColorLabel

    readonly property real windowWidth: parent ? parent.width : 0
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property int gridColumns: vm ? vm.gridColumns(windowWidth, windowHeight) : 4
    readonly property real gridWidth: vm ? vm.gridWidth(windowWidth, windowHeight) : 280
    readonly property real gridHeight: vm ? vm.gridHeight(windowWidth, windowHeight) : 352
    readonly property bool showGrid: vm !== null && !vm.dynamic

    RowLayout {
        Layout.fillWidth: true

        Label {
            Layout.fillWidth: true
            text: Texts.dynamicColor
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 16
        }
        Switch {
            id: dynamicSwitch
            objectName: "dynamicSwitch"
            checked: dialog.vm !== null && dialog.vm.dynamic
            onToggled: {
                const on = checked
                checked = Qt.binding(() => dialog.vm !== null && dialog.vm.dynamic)
                dialog.vm.onAccentDynamicToggled(on)
            }
        }
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.outline
        opacity: 0.4
    }

    // The grid fades in over 500 ms when a colour is set and out when the system's colours
    // are chosen.
    Item {
        id: switcher
        objectName: "colorSwitcher"
        Layout.alignment: Qt.AlignHCenter
        implicitWidth: dialog.gridWidth
        implicitHeight: dialog.showGrid ? dialog.gridHeight : 0
        clip: true

        Behavior on implicitHeight {
            NumberAnimation {
                duration: 500
                easing.type: Easing.InOutQuad
            }
        }

        Grid {
            id: grid
            objectName: "colorGrid"
            anchors.horizontalCenter: parent.horizontalCenter
            columns: dialog.gridColumns
            opacity: dialog.showGrid ? 1 : 0
            visible: opacity > 0
            readonly property real cellSize: dialog.gridWidth / dialog.gridColumns

            Behavior on opacity {
                NumberAnimation {
                    duration: 500
                }
            }

            Repeater {
                model: dialog.vm ? dialog.vm.palette : []

                Item {
                    id: cell
                    required property color modelData
                    required property int index
                    readonly property bool current: dialog.vm !== null && !dialog.vm.dynamic
                                                    && Qt.colorEqual(dialog.vm.currentColor, modelData)

                    objectName: "colorCell" + index
                    width: grid.cellSize
                    height: grid.cellSize

                    Rectangle {
                        anchors.centerIn: parent
                        width: parent.width - 14
                        height: width
                        radius: width / 2
                        color: cell.modelData
                        border.width: cell.current ? 3 : 0
                        border.color: Theme.onSurface

                        DialogIcon {
                            anchors.centerIn: parent
                            visible: cell.current
                            name: "check"
                            color: "white"
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: dialog.vm.onAccentColorPicked(cell.modelData)
                    }
                }
            }
        }
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: Texts.cancel
            onClicked: {
                dialog.dismiss()
                dialog.vm.cancel()
            }
        },
        FilledButton {
            objectName: "okButton"
            text: Texts.ok
            onClicked: {
                dialog.dismiss()
                dialog.vm.confirm()
            }
        }
    ]
}
