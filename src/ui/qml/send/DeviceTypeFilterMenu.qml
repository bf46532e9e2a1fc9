pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// Hides or shows kinds of device in the list. A tap on a row flips its box and stores the
// choice; the menu stays open for the next one and closes on a tap outside it.
ToolButton {
    id: button
    objectName: "filterButton"
    property DeviceTypeFilterModel types: Receivers.deviceTypes

    contentItem: Icon {
        name: "filter_alt"
        color: Theme.onSurface
    }
    AppToolTip {
        text: Texts.filter
        visible: button.hovered && !menu.visible
    }
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "filterMenu"
        y: button.height

        Column {
            width: menu.availableWidth
            Repeater {
                model: button.types
                ItemDelegate {
                    id: row
                    required property int index
                    required property string typeName
                    required property bool shown
                    objectName: "filterRow"
                    width: parent.width
                    onClicked: button.types.toggle(index)
                    contentItem: RowLayout {
                        spacing: 12
                        Icon {
                            objectName: "filterBox"
                            name: row.shown ? "check_box" : "check_box_outline_blank"
                            color: row.shown ? Theme.primary : Theme.onSurfaceVariant
                        }
                        Label {
                            text: row.typeName
                            textFormat: Text.PlainText
                            Layout.fillWidth: true
                        }
                    }
                }
            }
        }
    }
}
