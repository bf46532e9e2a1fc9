import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// The dots that open one received file's menu: save, share, delete. `anchorItem` is the row or
// cell whose rectangle the share sheet points at.
ToolButton {
    id: button
    objectName: "historyMenuButton"

    property int entryIndex: -1
    property bool inListRow: true
    property Item anchorItem: button

    component HistoryMenuEntry: MenuItem {
        id: entry
        property string iconName
        property int choice
        contentItem: Row {
            spacing: 12
            Icon { name: entry.iconName; color: Theme.onSurface }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                textFormat: Text.PlainText
                color: Theme.onSurface
            }
        }
        onTriggered: {
            const rect = button.anchorItem.mapToItem(null, 0, 0, button.anchorItem.width,
                                                     button.anchorItem.height)
            Inbox.menuChosen(button.entryIndex, entry.choice, rect)
        }
    }

    contentItem: Icon {
        name: button.inListRow ? "more_horiz" : "more_vert"
        color: Theme.onSurfaceVariant
    }
    onClicked: menu.open()

    Menu {
        id: menu
        objectName: "historyMenu"
        y: button.height
        HistoryMenuEntry {
            objectName: "menuSave"
            text: Texts.save
            iconName: "save"
            choice: 0
        }
        HistoryMenuEntry {
            objectName: "menuShare"
            text: Texts.share
            iconName: "share"
            choice: 2
        }
        HistoryMenuEntry {
            objectName: "menuDelete"
            text: Texts.deleteLabel
            iconName: "delete_outline"
            choice: 3
        }
    }
}
