import QtQuick
import QtQuick.Controls.Material
import "dialogs"
import "home"

ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 620
    height: 860
    visible: false
    title: home.texts.appName

    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.primary: theme.primary
    Material.accent: theme.primary
    Material.background: theme.background
    Material.foreground: theme.onSurface

    readonly property QtObject appTheme: theme

    HomePage { anchors.fill: parent }

    DialogHost {
        anchors.fill: parent
        theme: window.appTheme
    }

    Shortcut {
        sequence: "Ctrl+Q"
        enabled: appShell.isLinux
        onActivated: appShell.quit()
    }
}
