import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import "../common"

// The tab shell: app bar, drawer and bottom bar on narrow windows, a side
// panel on wide ones; the page of the current tab; the floating button;
// files dropped anywhere on it are added for sending.
Page {
    id: page
    objectName: "homePage"
    readonly property bool mobile: home.isMobile(width)
    property bool dragging: false
    readonly property var tabIcons: ["inbox", "file_upload", "devices"]

    function choose(index) {
        drawer.close()
        if (index >= 0 && index <= 2) home.changeTab(index)
        else if (index === 5) home.showServerFailure()
    }

    header: ToolBar {
        objectName: "appBar"
        visible: page.mobile
        height: visible ? implicitHeight : 0
        Material.background: theme.surface
        Material.foreground: theme.onSurface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "menuButton"
                contentItem: Icon { name: "menu"; color: theme.onSurface }
                ToolTip.text: home.texts.menu
                ToolTip.visible: hovered
                onClicked: drawer.open()
            }
            Label {
                objectName: "appBarTitle"
                text: home.tabTitles[home.currentTab]
                textFormat: Text.PlainText
                font.pixelSize: 20
                Layout.fillWidth: true
            }
            ToolButton {
                objectName: home.serverFailed ? "errorButton" : "settingsButton"
                contentItem: Icon {
                    name: home.serverFailed ? "error" : "settings"
                    color: home.serverFailed ? theme.error : theme.onSurface
                }
                ToolTip.text: home.serverFailed ? home.texts.error : home.texts.settings
                ToolTip.visible: hovered
                onClicked: if (home.serverFailed) home.showServerFailure()
            }
        }
    }

    footer: TabBar {
        objectName: "bottomBar"
        visible: page.mobile
        height: visible ? implicitHeight : 0
        currentIndex: home.currentTab
        Material.background: theme.surface
        Repeater {
            model: 3
            TabButton {
                objectName: "bottomTab" + index
                onClicked: page.choose(index)
                contentItem: Column {
                    spacing: 2
                    CountBadge {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: index === 0 && home.currentTab !== 0 ? home.unreadBadge : ""
                        Icon {
                            name: page.tabIcons[index]
                            color: home.currentTab === index ? theme.primary : theme.onSurfaceVariant
                        }
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: home.tabTitles[index]
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: home.currentTab === index ? theme.primary : theme.onSurfaceVariant
                    }
                }
            }
        }
    }

    Drawer {
        id: drawer
        objectName: "drawer"
        width: Math.min(304, page.width * 0.8)
        height: page.height
        interactive: page.mobile
        Column {
            anchors.fill: parent
            Label {
                objectName: "drawerHeader"
                text: home.texts.appName
                textFormat: Text.PlainText
                font.pixelSize: 24
                padding: 24
            }
            NavigationList {
                width: parent.width
                showError: false  // the narrow bar's error button stands in for it
                onChosen: index => page.choose(index)
            }
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "sidePanel"
            visible: !page.mobile
            Layout.preferredWidth: 220
            Layout.fillHeight: true
            color: theme.surface
            NavigationList {
                anchors.fill: parent
                anchors.topMargin: 24
                wide: true
                showError: home.serverFailed
                onChosen: index => page.choose(index)
            }
        }

        StackLayout {
            objectName: "tabPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: home.currentTab
            Repeater {
                model: 3
                TabPage { title: home.tabTitles[index]; iconName: page.tabIcons[index] }
            }
        }
    }

    RoundButton {
        objectName: "floatingButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 56
        height: 56
        Material.background: theme.primaryContainer
        contentItem: Icon {
            name: home.currentTab === 2 ? "add"
                : home.currentTab === 1 ? "tune"
                : (home.gridView ? "view_list" : "grid_view")
            color: theme.onPrimaryContainer
        }
        ToolTip.visible: hovered
        ToolTip.text: home.currentTab === 2 ? home.texts.addDevice
            : home.currentTab === 1 ? home.texts.uploadOptions
            : (home.gridView ? home.texts.listView : home.texts.gridView)
        onClicked: if (home.currentTab === 0) home.toggleGridView()
    }

    DropArea {
        anchors.fill: parent
        onEntered: page.dragging = true
        onExited: page.dragging = false
        onDropped: drop => {
            page.dragging = false
            home.filesDropped(drop.urls)
        }
    }

    Rectangle {
        objectName: "dropLayer"
        anchors.fill: parent
        visible: page.dragging
        color: theme.surface
        Column {
            anchors.centerIn: parent
            spacing: 12
            Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "add"; size: 96; color: theme.primary }
            Label { text: home.texts.dropHint; textFormat: Text.PlainText; font.pixelSize: 18 }
        }
    }
}
