import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// The help text and a link to the product's web page, over the whole window until its back
// button (or Escape) closes it.
Popup {
    id: page
    objectName: "helpPage"

    property DialogRequest request: null
    readonly property PageRequest pageRequest: request as PageRequest
    readonly property string websiteUrl: pageRequest ? pageRequest.websiteUrl : ""
    property bool destroyOnClose: false
    // The content is at most 540 wide, centred, and keeps 15 from the edges.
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
            objectName: "helpTopBar"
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
                text: Texts.help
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
                spacing: 20

                Text {
                    objectName: "helpText"
                    width: parent.width
                    text: Texts.helpText
                    textFormat: Text.MarkdownText
                    wrapMode: Text.Wrap
                    color: Theme.onSurface
                    font.pixelSize: 15
                    // Links in the text lead nowhere.
                }
                Button {
                    objectName: "visitWebsiteButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    text: Texts.visitWebsite
                    onClicked: Qt.openUrlExternally(page.websiteUrl)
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
