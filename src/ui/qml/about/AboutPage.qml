import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// The app icon, name and version, the maker, a short description and the links to the
// licences, the terms of use and the privacy policy, over the whole window until its back
// button (or Escape) closes it.
Popup {
    id: page
    objectName: "aboutPage"

    property DialogRequest request: null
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

    Component.onCompleted: About.loadVersion()

    background: Rectangle {
        color: Theme.background
    }

    component LinkButton: Button {
        flat: true
        Material.foreground: Theme.primary
    }

    component CentredText: Text {
        width: parent ? parent.width : 0
        horizontalAlignment: Text.AlignHCenter
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.onSurface
        font.pixelSize: 15
    }

    LicensesPage {
        id: licensesPage
    }

    Page {
        anchors.fill: parent
        background: null
        // A focus scope of its own: it passes the popup's focus on to the scroller.
        focus: true

        header: ToolBar {
            objectName: "aboutTopBar"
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
                objectName: "aboutTitle"
                anchors.centerIn: parent
                text: About.title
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
            objectName: "aboutBody"
            anchors.fill: parent
            contentWidth: width
            contentHeight: column.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                objectName: "aboutContent"
                x: page.sidePadding
                y: 10
                width: parent.width - 2 * page.sidePadding
                spacing: 10

                AppIcon {
                    objectName: "aboutIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 256
                }
                CentredText {
                    objectName: "aboutAppName"
                    text: About.appName
                    font.pixelSize: 32
                }
                // An empty box until the version is known.
                Item {
                    objectName: "versionLine"
                    width: parent.width
                    height: versionText.text.length > 0 ? versionText.implicitHeight : 0
                    CentredText {
                        id: versionText
                        objectName: "versionText"
                        text: About.versionLine
                    }
                }
                CentredText {
                    objectName: "makerLine"
                    text: About.makerLine
                }
                LinkButton {
                    objectName: "makerSiteButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: About.makerSiteLabel
                    onClicked: About.openMakerSite()
                }
                CentredText {
                    objectName: "aboutDescription"
                    text: About.description
                }
                CentredText {
                    objectName: "platformNote"
                    text: About.platformNote
                }
                Flow {
                    id: links
                    objectName: "aboutLinks"
                    // Centred: the row is as wide as its buttons, or the column when it wraps.
                    readonly property real buttonsWidth: licensesButton.implicitWidth
                                                         + termsButton.implicitWidth
                                                         + privacyButton.implicitWidth + 2 * spacing
                    width: Math.min(parent.width, buttonsWidth)
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 4
                    LinkButton {
                        id: licensesButton
                        objectName: "licensesButton"
                        text: About.licensesLabel
                        onClicked: licensesPage.open()
                    }
                    LinkButton {
                        id: termsButton
                        objectName: "termsButton"
                        text: About.termsOfUseLabel
                        onClicked: About.openTermsOfUse()
                    }
                    LinkButton {
                        id: privacyButton
                        objectName: "privacyButton"
                        text: About.privacyPolicyLabel
                        onClicked: About.openPrivacyPolicy()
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
