import QtQuick
import Quendrel

// The destinations of the drawer and the side panel: the three tabs, then
// settings and about, and the server error while it is shown.
Column {
    id: list
    property bool wide: false
    property bool showError: false
    signal chosen(int index)

    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Theme.outline
        opacity: 0.4
    }

    NavigationEntry {
        width: list.width
        destination: 0
        iconName: "inbox"
        label: Texts.tabTitles[0]
        onClicked: list.chosen(destination)
    }
    NavigationEntry {
        width: list.width
        destination: 1
        iconName: "upload"
        label: Texts.tabTitles[1]
        onClicked: list.chosen(destination)
    }
    NavigationEntry {
        width: list.width
        destination: 2
        iconName: "devices"
        label: Texts.tabTitles[2]
        onClicked: list.chosen(destination)
    }
    Divider {}
    NavigationEntry {
        width: list.width
        destination: 3
        iconName: "settings"
        label: Texts.settings
        onClicked: list.chosen(destination)
    }
    NavigationEntry {
        width: list.width
        destination: 4
        iconName: "info"
        label: Texts.about
        onClicked: list.chosen(destination)
    }
    Divider {
        visible: list.showError
    }
    NavigationEntry {
        width: list.width
        visible: list.showError
        destination: 5
        iconName: "error"
        label: Texts.error
        error: true
        onClicked: list.chosen(destination)
    }
}
