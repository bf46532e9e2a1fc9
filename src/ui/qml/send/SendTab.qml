import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// The Send tab: the selected files above a divider, the devices to send them to below.
Item {
    id: tab
    objectName: "sendTab"

    property bool discoveryRefreshed: false
    // Where the first Tab goes: adding files.
    readonly property Item mainAction: SendTabModel.hasFiles ? menuButton : addSurface

    // The sheet this tab opened itself, outside the dialog host; a file drop closes it too.
    property Popup openedSheet: null

    // The sheets are made from their files when first opened: the first frame waits for none.
    LazyComponents {
        id: sheets
        owner: "SendTab"
    }

    function openSheet(file: string) {
        const component = sheets.component(Qt.resolvedUrl(file))
        if (!component)
            return
        const sheet = component.createObject(tab, {
                                                 "parent": tab.Overlay.overlay,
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
            if (tab.openedSheet)
                tab.openedSheet.close()
        }
    }

    component SendMenuEntry: MenuItem {
        id: entry
        property string iconName
        contentItem: Row {
            spacing: 12
            Icon {
                name: entry.iconName
                color: entry.enabled ? Theme.onSurface : Theme.outline
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: entry.text
                textFormat: Text.PlainText
                color: entry.enabled ? Theme.onSurface : Theme.outline
            }
        }
    }

    Component.onCompleted: SendTabModel.setPreviewRatio(Screen.devicePixelRatio)

    // Once, after the tab's first frame.
    Connections {
        target: tab.Window.window
        enabled: !tab.discoveryRefreshed
        function onFrameSwapped() {
            tab.discoveryRefreshed = true
            SendTabModel.refreshDiscoveryOnStart()
        }
    }

    Connections {
        target: SendTabModel
        function onAddFilesSheetRequested() {
            tab.openSheet("AddFilesSheet.qml")
        }
    }

    SplitView {
        id: split
        objectName: "sendSplit"
        anchors.fill: parent
        orientation: Qt.Vertical

        onResizingChanged: {
            if (!resizing && height > 0)
                SendTabModel.storeSplitWeight(filesArea.height / height)
        }

        handle: Item {
            objectName: "splitHandle"
            implicitHeight: 10
            Rectangle {
                anchors.centerIn: parent
                width: parent.SplitHandle.hovered || parent.SplitHandle.pressed ? 64 : 32
                height: parent.SplitHandle.hovered || parent.SplitHandle.pressed ? 6 : 4
                radius: height / 2
                color: Theme.outline
                Behavior on width {
                    NumberAnimation { duration: 150 }
                }
            }
        }

        Rectangle {
            id: filesArea
            objectName: "filesArea"
            SplitView.minimumHeight: SendTabModel.minFilesAreaHeight
            SplitView.preferredHeight: split.height * SendTabModel.filesAreaWeight
            color: Theme.surfaceContainerLow

            ItemDelegate {
                id: addSurface
                objectName: "addSurface"
                anchors.fill: parent
                opacity: SendTabModel.hasFiles ? 0 : 1
                visible: opacity > 0
                enabled: !SendTabModel.hasFiles
                Behavior on opacity {
                    NumberAnimation { duration: 500 }
                }
                onClicked: SendTabModel.addFiles()
                contentItem: Item {
                    Column {
                        anchors.centerIn: parent
                        spacing: 8
                        Icon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            name: "add"
                            size: 48
                            color: Theme.onSurfaceVariant
                        }
                        Label {
                            text: Texts.addFiles
                            textFormat: Text.PlainText
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }

            SelectedFilesStrip {
                objectName: "filesStrip"
                anchors.fill: parent
                areaHeight: filesArea.height
                opacity: SendTabModel.hasFiles ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    NumberAnimation { duration: 500 }
                }
            }

            ToolButton {
                id: menuButton
                objectName: "sendMenuButton"
                anchors.top: parent.top
                anchors.right: parent.right
                contentItem: Icon { name: "more_vert"; color: Theme.onSurfaceVariant }
                AppToolTip { text: Texts.menu; visible: menuButton.hovered && !sendMenu.visible }
                onClicked: {
                    if (SendTabModel.desktop)
                        sendMenu.open()
                    else
                        SendTabModel.addFiles()
                }

                Menu {
                    id: sendMenu
                    objectName: "sendMenu"
                    y: menuButton.height
                    SendMenuEntry {
                        objectName: "menuAdd"
                        text: Texts.addFiles
                        iconName: "add"
                        onTriggered: SendTabModel.addFiles()
                    }
                    SendMenuEntry {
                        objectName: "menuClear"
                        text: Texts.clearSelectedFiles
                        iconName: "clear"
                        enabled: SendTabModel.hasFiles
                        onTriggered: SendTabModel.clearSelection()
                    }
                }
            }
        }

        ReceiversArea {
            objectName: "receiversArea"
            SplitView.fillHeight: true
        }
    }
}
