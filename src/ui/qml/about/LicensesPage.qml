import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// The software the program contains and the licence each comes under, over the whole window
// until its back button (or Escape) closes it.
Popup {
    id: page
    objectName: "licensesPage"

    property bool destroyOnClose: false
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
            Material.background: Theme.background
            Material.foreground: Theme.onSurface
            Material.elevation: 0

            ToolButton {
                objectName: "backButton"
                anchors.verticalCenter: parent.verticalCenter
                // At the start edge: the right one in right-to-left layouts.
                anchors.left: parent.left
                contentItem: Icon {
                    name: "arrow_back"
                    directional: true
                    color: Theme.onSurface
                }
                onClicked: page.close()
            }
            Label {
                anchors.centerIn: parent
                text: About.licensesLabel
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
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                x: page.sidePadding
                y: 10
                width: parent.width - 2 * page.sidePadding
                spacing: 14

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: About.appName
                    textFormat: Text.PlainText
                    font.pixelSize: 24
                    color: Theme.onSurface
                }
                Repeater {
                    model: About.components
                    delegate: Column {
                        id: entry
                        required property string name
                        required property string license
                        required property string copyright
                        objectName: "licenseEntry"
                        width: parent ? parent.width : 0
                        spacing: 2
                        Text {
                            width: parent.width
                            text: entry.name
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.bold: true
                            font.pixelSize: 15
                            color: Theme.onSurface
                        }
                        Text {
                            width: parent.width
                            text: entry.license
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 14
                            color: Theme.primary
                        }
                        Text {
                            width: parent.width
                            text: "© " + entry.copyright
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: 13
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }
    }

    onClosed: {
        if (destroyOnClose)
            destroy()
    }
}
