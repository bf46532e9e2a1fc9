import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// Every setting the person can change, in five cards (the second on desktop systems only).
// Nothing is saved by the page: each switch and each answer is stored at once, and every
// entry shows the stored value.
Popup {
    id: page
    objectName: "settingsPage"

    property DialogRequest request: null
    readonly property PageRequest pageRequest: request as PageRequest
    property SettingsPageViewModel vm: pageRequest ? pageRequest.settings : null
    property bool destroyOnClose: false
    // The cards are at most 540 wide, centred, and keep 15 from the edges.
    readonly property real sidePadding: Math.max((width - 540) / 2, 15)

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape

    background: Rectangle {
        color: Theme.background
    }

    Page {
        anchors.fill: parent
        background: null
        // A focus scope of its own: it passes the popup's focus on to the scroller.
        focus: true

        header: ToolBar {
            objectName: "settingsTopBar"
            Material.background: Theme.background
            Material.foreground: Theme.onSurface
            Material.elevation: 0

            ToolButton {
                objectName: "backButton"
                anchors.verticalCenter: parent.verticalCenter
                // At the start edge: the right one in right-to-left layouts.
                anchors.left: parent.left
                contentItem: DialogIcon {
                    name: "arrow_back"
                    color: Theme.onSurface
                    // The arrow points to where the page came from, also right to left.
                    transform: Scale {
                        origin.x: 12
                        xScale: page.mirrored ? -1 : 1
                    }
                }
                onClicked: page.close()
            }
            Label {
                objectName: "settingsTitle"
                anchors.centerIn: parent
                text: page.vm ? page.vm.title : ""
                textFormat: Text.PlainText
                font.pixelSize: 20
            }
        }

        Flickable {
            id: scroller
            // Keys the page's buttons leave unused come up to here.
            focus: true
            Keys.onPressed: event => keyScroller.handle(event)
            KeyScroller {
                id: keyScroller
                target: scroller
            }
            objectName: "settingsScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: cards.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: cards
                x: page.sidePadding
                y: 10
                width: scroller.width - 2 * page.sidePadding
                spacing: 15
                visible: page.vm !== null

                SettingsSection {
                    objectName: "colorsAndUiCard"
                    width: cards.width
                    title: page.vm ? page.vm.colorsAndUiTitle : ""

                    SettingsEntry {
                        objectName: "languageEntry"
                        iconName: "language"
                        title: page.vm ? page.vm.languageTitle : ""
                        subtitle: page.vm ? page.vm.languageSubtitle : ""
                        onClicked: page.vm.openLanguage()
                    }
                    SettingsEntry {
                        objectName: "themeEntry"
                        iconName: "brightness_6"
                        title: page.vm ? page.vm.themeTitle : ""
                        subtitle: page.vm ? page.vm.themeSubtitle : ""
                        onClicked: page.vm.openTheme()
                    }
                    SettingsEntry {
                        objectName: "primaryColorEntry"
                        iconName: "palette"
                        title: page.vm ? page.vm.primaryColorTitle : ""
                        subtitle: page.vm ? page.vm.primaryColorSubtitle : ""
                        onClicked: page.vm.openAccentColor()
                        showColor: page.vm !== null && page.vm.hasPrimaryColor
                        trailingColor: page.vm ? page.vm.primaryColor : "transparent"
                    }
                }

                SettingsSection {
                    objectName: "applicationCard"
                    width: cards.width
                    visible: page.vm !== null && page.vm.desktop
                    title: page.vm ? page.vm.applicationTitle : ""

                    SettingsSwitchTile {
                        objectName: "autostartTile"
                        iconName: "power_settings_new"
                        setting: page.vm ? page.vm.autostart : null
                    }
                    SettingsSwitchTile {
                        objectName: "closeToTrayTile"
                        iconName: "exit_to_app"
                        mirrorIcon: page.vm !== null && page.vm.mirrorTrayIcon
                        setting: page.vm ? page.vm.closeToTray : null
                    }
                }

                SettingsSection {
                    objectName: "receivingCard"
                    width: cards.width
                    title: page.vm ? page.vm.receivingTitle : ""

                    SettingsEntry {
                        objectName: "passwordEntry"
                        iconName: page.vm !== null && page.vm.passwordSet ? "lock" : "no_encryption"
                        title: page.vm ? page.vm.passwordTitle : ""
                        subtitle: page.vm ? page.vm.passwordSubtitle : ""
                        onClicked: page.vm.editPassword()
                    }
                    SettingsSwitchTile {
                        objectName: "gridViewTile"
                        iconName: "grid_view"
                        setting: page.vm ? page.vm.gridView : null
                    }
                    SettingsSwitchTile {
                        objectName: "filePreviewsTile"
                        iconName: "image"
                        setting: page.vm ? page.vm.filePreviews : null
                    }
                    SettingsSwitchTile {
                        objectName: "deleteSavedTile"
                        iconName: "delete_outline"
                        setting: page.vm ? page.vm.deleteSaved : null
                    }
                }

                SettingsSection {
                    objectName: "sendingCard"
                    width: cards.width
                    title: page.vm ? page.vm.sendingTitle : ""

                    SettingsSwitchTile {
                        objectName: "overwriteExistingTile"
                        iconName: "file_copy"
                        setting: page.vm ? page.vm.overwriteExisting : null
                    }
                    SettingsSwitchTile {
                        objectName: "uploadInfoTile"
                        iconName: "arrow_circle_up"
                        setting: page.vm ? page.vm.uploadInfo : null
                    }
                }

                SettingsSection {
                    objectName: "networkCard"
                    width: cards.width
                    title: page.vm ? page.vm.networkTitle : ""

                    SettingsEntry {
                        objectName: "deviceNameEntry"
                        iconName: "devices"
                        title: page.vm ? page.vm.deviceNameTitle : ""
                        subtitle: page.vm ? page.vm.deviceName : ""
                        onClicked: page.vm.editDeviceName()
                    }
                    SettingsEntry {
                        objectName: "portEntry"
                        iconName: "settings_ethernet"
                        title: page.vm ? page.vm.portTitle : ""
                        subtitle: page.vm ? page.vm.portText : ""
                        onClicked: page.vm.editPortAndDiscovery()
                    }
                    SettingsSwitchTile {
                        objectName: "hideUnpairedTile"
                        iconName: "visibility_off"
                        setting: page.vm ? page.vm.hideUnpaired : null
                    }
                    SettingsSwitchTile {
                        objectName: "blockUnpairedTile"
                        iconName: "block"
                        setting: page.vm ? page.vm.blockUnpaired : null
                    }
                    SettingsEntry {
                        objectName: "logEntry"
                        iconName: "lan"
                        title: page.vm ? page.vm.logTitle : ""
                        onClicked: page.vm.openLog()
                    }
                }
            }
        }
    }

    onClosed: {
        if (request)
            request.dismiss()
        if (destroyOnClose)
            destroy()
    }
}
