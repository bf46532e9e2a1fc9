import QtQuick
import QtQuick.Controls.Material
import "../common"

// The destinations of the drawer and the side panel: the three tabs, then
// settings and about, and the server error while it is shown.
ListView {
    id: list
    property bool wide: false
    property bool showError: false
    signal chosen(int index)
    interactive: false
    implicitHeight: contentHeight

    readonly property var icons: [["inbox", "inbox"], ["upload", "file_upload"], ["devices", "devices"]]

    model: {
        const items = []
        for (let i = 0; i < 3; ++i)
            items.push({ index: i, icon: icons[i][0], label: home.tabTitles[i], divider: false, error: false })
        items.push({ index: -1, divider: true })
        items.push({ index: 3, icon: "settings", label: home.texts.settings, divider: false, error: false })
        items.push({ index: 4, icon: "info", label: home.texts.about, divider: false, error: false })
        if (showError) {
            items.push({ index: -1, divider: true })
            items.push({ index: 5, icon: "error", label: home.texts.error, divider: false, error: true })
        }
        return items
    }

    delegate: Loader {
        width: list.width
        sourceComponent: modelData.divider ? dividerItem : entryItem
        property var entry: modelData
    }

    Component {
        id: dividerItem
        Rectangle { height: 1; color: theme.outline; opacity: 0.4; width: parent ? parent.width : 0 }
    }

    Component {
        id: entryItem
        ItemDelegate {
            objectName: "destination" + entry.index
            width: parent ? parent.width : 0
            highlighted: entry.index === home.currentTab
            onClicked: list.chosen(entry.index)
            contentItem: Row {
                spacing: 16
                CountBadge {
                    text: entry.index === 0 && !highlighted ? home.unreadBadge : ""
                    Icon { name: entry.icon; color: entry.error ? theme.error : theme.onSurface }
                }
                Label {
                    text: entry.label
                    textFormat: Text.PlainText
                    color: entry.error ? theme.error : theme.onSurface
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
