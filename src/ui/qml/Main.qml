import QtQuick
import QtQuick.Controls.Material
import Quendrel

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 620
    height: 860
    visible: false
    title: Texts.appName

    // Right-to-left locales mirror the whole window, its popups included.
    LayoutMirroring.enabled: Texts.rightToLeft
    LayoutMirroring.childrenInherit: true

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.onSurface
    // The style writes the labels of buttons and tabs in capitals; every text shows as its
    // translation writes it.
    font.capitalization: Font.MixedCase

    HomePage {
        id: homePage
        anchors.fill: parent
        snackBarHeight: dialogHost.snackBarHeight
    }

    DialogHost {
        id: dialogHost
        anchors.fill: parent
        bottomInset: homePage.bottomBarHeight
    }

    EnterKeyActivation {}
    FocusRing {}

    Shortcut {
        sequence: "Ctrl+Q"
        // A modal dialog or sheet holds the focus in a scope of its own; quitting still works.
        context: Qt.ApplicationShortcut
        enabled: AppShell.isLinux
        onActivated: AppShell.quit()
    }
}
