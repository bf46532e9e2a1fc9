import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The network log and what a support request needs to know of this device, in two tabs, over
// the whole window until its back button (or Escape) closes it.
Popup {
    id: page
    objectName: "logPage"

    property DialogRequest request: null
    readonly property PageRequest pageRequest: request as PageRequest
    property LogPageViewModel vm: pageRequest ? pageRequest.log : null
    property bool destroyOnClose: false

    function reportWindow() {
        if (vm)
            vm.setWindowMetrics(width, height, body.Screen.devicePixelRatio)
    }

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

    onWidthChanged: reportWindow()
    onHeightChanged: reportWindow()
    Component.onCompleted: reportWindow()

    background: Rectangle {
        color: Theme.background
    }

    component PageButton: Button {
        flat: false
        Material.background: Theme.primary
        Material.foreground: Theme.onPrimary
    }

    Page {
        id: body
        anchors.fill: parent
        background: null
        // Keys the tab buttons leave unused come up to here and scroll the tab shown.
        focus: true
        Keys.onPressed: event => keys.handle(event)

        KeyScroller {
            id: keys
            target: tabs.currentIndex === 0 ? logBody : infoBody
        }

        header: Column {
            ToolBar {
                objectName: "logTopBar"
                width: parent.width
                Material.background: Theme.background
                Material.foreground: Theme.onSurface
                Material.elevation: 0

                RowLayout {
                    anchors.fill: parent
                    ToolButton {
                        objectName: "backButton"
                        contentItem: Icon {
                            name: "arrow_back"
                            directional: true
                            color: Theme.onSurface
                        }
                        onClicked: page.close()
                    }
                    Label {
                        objectName: "logPageTitle"
                        text: page.vm ? page.vm.title : ""
                        textFormat: Text.PlainText
                        font.pixelSize: 20
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                }
            }
            TabBar {
                id: tabs
                objectName: "logTabs"
                width: parent.width
                Material.background: Theme.background
                Material.accent: Theme.primary

                TabButton {
                    objectName: "logTabButton"
                    contentItem: Icon {
                        name: "subject"
                        color: tabs.currentIndex === 0 ? Theme.primary : Theme.onSurfaceVariant
                    }
                }
                TabButton {
                    objectName: "infoTabButton"
                    contentItem: Icon {
                        name: "info"
                        color: tabs.currentIndex === 1 ? Theme.primary : Theme.onSurfaceVariant
                    }
                }
            }
        }

        StackLayout {
            anchors.fill: parent
            currentIndex: tabs.currentIndex

            PageBody {
                id: logBody
                objectName: "logTab"
                maxContentWidth: 540
                narrowPadding: 15
                widePadding: 15
                touchScrolling: false

                Column {
                    width: parent.width
                    spacing: 4

                    Repeater {
                        model: page.vm ? page.vm.logLines : null
                        delegate: LogLineRow {
                            required prefix
                            required content
                            objectName: "logLine"
                            width: parent ? parent.width : 0
                        }
                    }
                    Text {
                        objectName: "logEmptyText"
                        visible: page.vm ? page.vm.logEmpty : true
                        text: page.vm ? page.vm.emptyText : ""
                        textFormat: Text.PlainText
                        color: Theme.onSurfaceVariant
                        font.pixelSize: 14
                    }
                    Item {
                        width: 1
                        height: 12
                    }
                    Flow {
                        width: parent.width
                        spacing: 10
                        PageButton {
                            objectName: "copyLogButton"
                            text: page.vm ? page.vm.copyLabel : ""
                            enabled: page.vm ? !page.vm.logEmpty : false
                            onClicked: page.vm.copyLog()
                        }
                        PageButton {
                            objectName: "clearLogButton"
                            text: page.vm ? page.vm.clearLabel : ""
                            enabled: page.vm ? !page.vm.logEmpty : false
                            onClicked: page.vm.clearLog()
                        }
                    }
                }
            }

            PageBody {
                id: infoBody
                objectName: "infoTab"
                maxContentWidth: 540
                narrowPadding: 15
                widePadding: 15
                touchScrolling: false

                Column {
                    width: parent.width
                    spacing: 12

                    Repeater {
                        model: page.vm ? page.vm.infoRows : null
                        delegate: InfoRow {
                            required label
                            required value
                            width: parent ? parent.width : 0
                        }
                    }
                    Flow {
                        width: parent.width
                        spacing: 10
                        PageButton {
                            objectName: "copyInfoButton"
                            text: page.vm ? page.vm.copyLabel : ""
                            onClicked: page.vm.copyInfo()
                        }
                        PageButton {
                            objectName: "resetButton"
                            text: page.vm ? page.vm.resetLabel : ""
                            onClicked: page.vm.resetAppData()
                        }
                    }
                }
            }
        }
    }

    onClosed: {
        if (vm)
            vm.markClosed()
        if (request)
            request.dismiss()
        if (destroyOnClose)
            destroy()
    }
}
