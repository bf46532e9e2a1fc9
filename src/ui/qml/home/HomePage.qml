import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The tab shell: app bar, drawer and bottom bar on narrow windows, a side
// panel on wide ones; the page of the current tab; the floating button;
// files dropped anywhere on it are added for sending.
Page {
    id: page
    objectName: "homePage"
    readonly property bool mobile: Home.isMobile(width)
    property bool dragging: false
    readonly property var tabIcons: ["inbox", "file_upload", "devices"]
    // What the narrow layout's bottom bar takes of the window's height.
    readonly property real bottomBarHeight: bottomBar.visible ? bottomBar.height : 0
    // What the toast on screen takes above the bottom bar; the floating button rises above it.
    property real snackBarHeight: 0

    // Holding the focus while nothing else does, the page sends the first Tab to the shown tab's
    // main action instead of the first control in the window's order (the bottom bar).
    focus: true
    KeyNavigation.tab: {
        const shown = [inboxTab.item, sendTab, devicesTab.item][Home.currentTab];
        return shown ? shown.mainAction : null;
    }

    // The sheet this page opened itself, outside the dialog host; a file drop closes it too.
    property Popup openedSheet: null

    // The sheets are made from their files when first opened: the first frame waits for none.
    LazyComponents {
        id: sheets
        owner: "HomePage"
    }

    function openSheet(file: string) {
        const component = sheets.component(Qt.resolvedUrl(file))
        if (!component)
            return
        const sheet = component.createObject(page, {
                                                 "parent": page.Overlay.overlay,
                                                 "destroyOnClose": true
                                             })
        if (!sheet)
            return
        openedSheet = sheet
        sheet.open()
    }

    Connections {
        target: Home
        function onCloseOverlaysRequested() {
            if (page.openedSheet)
                page.openedSheet.close()
        }
    }

    function choose(index: int) {
        drawer.close()
        if (index >= 0 && index <= 2) Home.changeTab(index)
        else if (index === 3) Home.openSettings()
        else if (index === 4) Home.openAbout(Screen.devicePixelRatio)
        else if (index === 5) Home.showServerFailure()
    }

    // The drawer belongs to the narrow layout; left open while the window widens it would stay
    // modal with nothing to close it.
    onMobileChanged: if (!mobile) drawer.close()

    header: ToolBar {
        objectName: "appBar"
        visible: page.mobile
        height: visible ? implicitHeight : 0
        Material.background: Theme.surface
        Material.foreground: Theme.onSurface
        RowLayout {
            anchors.fill: parent
            ToolButton {
                id: menuButton
                objectName: "menuButton"
                contentItem: Icon { name: "menu"; color: Theme.onSurface }
                AppToolTip { text: Texts.menu; visible: menuButton.hovered }
                onClicked: drawer.open()
            }
            Label {
                objectName: "appBarTitle"
                text: Texts.tabTitles[Home.currentTab]
                textFormat: Text.PlainText
                font.pixelSize: 20
                Layout.fillWidth: true
            }
            ToolButton {
                id: statusButton
                objectName: Home.serverFailed ? "errorButton" : "settingsButton"
                contentItem: Icon {
                    name: Home.serverFailed ? "error" : "settings"
                    color: Home.serverFailed ? Theme.error : Theme.onSurface
                }
                AppToolTip {
                    text: Home.serverFailed ? Texts.error : Texts.settings
                    visible: statusButton.hovered
                }
                onClicked: {
                    if (Home.serverFailed)
                        Home.showServerFailure()
                    else
                        Home.openSettings()
                }
            }
        }
    }

    footer: TabBar {
        id: bottomBar
        objectName: "bottomBar"
        visible: page.mobile
        height: visible ? implicitHeight : 0
        currentIndex: Home.currentTab
        Material.background: Theme.surface
        Repeater {
            model: page.tabIcons
            TabButton {
                id: tab
                required property int index
                required property string modelData
                objectName: "bottomTab" + index
                onClicked: Home.changeTab(index)
                contentItem: Column {
                    spacing: 2
                    CountBadge {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: tab.index === 0 && Home.currentTab !== 0 ? Home.unreadBadge : ""
                        Icon {
                            name: tab.modelData
                            color: Home.currentTab === tab.index ? Theme.primary : Theme.onSurfaceVariant
                        }
                    }
                    Label {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: Texts.tabTitles[tab.index]
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: Home.currentTab === tab.index ? Theme.primary : Theme.onSurfaceVariant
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
        // The start edge: the right one in right-to-left layouts.
        edge: mirrored ? Qt.RightEdge : Qt.LeftEdge
        Overlay.modal: Scrim {}
        Column {
            anchors.fill: parent
            Label {
                objectName: "drawerHeader"
                width: parent.width
                // Set rather than implied by the text, so that mirrored layouts turn it too.
                horizontalAlignment: Text.AlignLeft
                text: Texts.appName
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
            color: Theme.surface
            NavigationList {
                anchors.fill: parent
                anchors.topMargin: 24
                wide: true
                showError: Home.serverFailed
                onChosen: index => page.choose(index)
            }
        }

        StackLayout {
            objectName: "tabPages"
            Layout.fillWidth: true
            Layout.fillHeight: true
            currentIndex: Home.currentTab
            // The tabs not shown at start are made when first shown, and then kept: the first
            // frame waits for the shown tab only. Their components reach this page's items.
            // qmllint disable unqualified
            Loader {
                id: inboxTab
                active: false
                Component.onCompleted: active = Home.currentTab === 0
                Connections {
                    target: Home
                    function onCurrentTabChanged() {
                        if (Home.currentTab === 0) inboxTab.active = true;
                    }
                }
                sourceComponent: InboxTab {
                    gridView: Home.gridView
                    windowWidth: page.width
                }
            }
            SendTab {
                id: sendTab
            }
            Loader {
                id: devicesTab
                active: false
                Component.onCompleted: active = Home.currentTab === 2
                Connections {
                    target: Home
                    function onCurrentTabChanged() {
                        if (Home.currentTab === 2) devicesTab.active = true;
                    }
                }
                sourceComponent: DevicesTab {
                    windowWidth: page.width
                    mainAction: floatingButton
                }
            }
            // qmllint enable unqualified
        }
    }

    RoundButton {
        id: floatingButton
        objectName: "floatingButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        anchors.bottomMargin: 16 + Math.max(Home.currentTab === 0
                                                ? (inboxTab.item as InboxTab)?.sheetClearance ?? 0
                                                : 0,
                                            page.snackBarHeight > 0 ? page.snackBarHeight + 8 : 0)
        width: 56
        height: 56
        Material.background: Theme.primaryContainer
        contentItem: Icon {
            objectName: "floatingIcon"
            name: Home.currentTab === 2 ? "add"
                : Home.currentTab === 1 ? "tune"
                : (Home.gridView ? "view_list" : "grid_view")
            directional: name === "view_list"
            color: Theme.onPrimaryContainer
        }
        AppToolTip {
            visible: floatingButton.hovered
            text: Home.currentTab === 2 ? Texts.addDevice
                : Home.currentTab === 1 ? Texts.uploadOptions
                : (Home.gridView ? Texts.listView : Texts.gridView)
        }
        onClicked: {
            if (Home.currentTab === 0)
                Home.toggleGridView()
            else if (Home.currentTab === 1)
                page.openSheet("../send/UploadOptionsSheet.qml")
            else if (Home.currentTab === 2)
                Devices.addDevice()
        }
    }

    // Only files from outside count: the Devices list's own row drags pass over this area too,
    // and they carry no addresses.
    DropArea {
        objectName: "fileDropArea"
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: drag => {
            if (!drag.hasUrls) {
                drag.accepted = false
                return
            }
            page.dragging = true
        }
        onExited: page.dragging = false
        onDropped: drop => {
            page.dragging = false
            if (drop.hasUrls)
                Home.filesDropped(drop.urls)
        }
    }

    Rectangle {
        objectName: "dropLayer"
        anchors.fill: parent
        visible: page.dragging
        color: Theme.surface
        Column {
            anchors.centerIn: parent
            spacing: 12
            Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "add"; size: 96; color: Theme.primary }
            Label { text: Texts.dropHint; textFormat: Text.PlainText; font.pixelSize: 18 }
        }
    }
}
