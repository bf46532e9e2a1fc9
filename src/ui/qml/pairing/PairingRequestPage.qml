import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The full page on which the person answers a pairing request: who asks, a way to adjust the
// name and permissions the device gets, approve and decline. It covers the whole window and
// stays until it is answered or left (back button, Escape); leaving it declines.
Popup {
    id: page
    objectName: "pairingRequestPage"

    property DialogRequest request: null
    readonly property PageRequest pageRequest: request as PageRequest
    property PairingRequestViewModel pairing: pageRequest ? pageRequest.pairing : null
    property bool destroyOnClose: false
    // Decided from the height the page has, so resizing the window switches the form.
    readonly property bool compact: height < 587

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

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 150
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: 150
        }
    }

    background: Rectangle {
        color: Theme.background
    }

    // Filled, with an icon before the label, in white on a fixed colour.
    component AnswerButton: Button {
        id: answerButton
        property string iconName
        property color fillColor
        property bool compact: false

        implicitWidth: compact ? 200 : 280
        implicitHeight: compact ? 70 : 100
        topInset: 0
        bottomInset: 0
        leftInset: 0
        rightInset: 0
        font.pixelSize: compact ? 18 : 22

        background: Rectangle {
            radius: 16
            color: answerButton.down ? Qt.darker(answerButton.fillColor, 1.25)
                 : answerButton.hovered ? Qt.lighter(answerButton.fillColor, 1.1)
                 : answerButton.fillColor
        }

        // The button's size is fixed above; the row only sits in its middle.
        contentItem: Item {
            Row {
                anchors.centerIn: parent
                spacing: 12

                DialogIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: answerButton.iconName
                    size: answerButton.compact ? 26 : 32
                    color: "white"
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: answerButton.text
                    font: answerButton.font
                    textFormat: Text.PlainText
                    color: "white"
                }
            }
        }
    }

    Page {
        anchors.fill: parent
        background: null

        header: ToolBar {
            objectName: "pairingTopBar"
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
        }

        Flickable {
            id: scroller
            objectName: "pairingScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height
            ScrollBar.vertical: ScrollBar {
                policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: body
                objectName: "pairingBody"
                readonly property real gap: page.compact ? 8 : 16

                width: Math.min(scroller.width - 32, 540)
                x: (scroller.width - width) / 2
                height: Math.max(scroller.height, implicitHeight)
                spacing: gap

                Label {
                    objectName: "pairingTitle"
                    Layout.fillWidth: true
                    Layout.topMargin: body.gap
                    text: Texts.pairWithThisDevice
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: page.compact ? 24 : 30
                }

                Item {
                    Layout.fillHeight: true
                }

                DialogIcon {
                    objectName: "deviceIcon"
                    Layout.alignment: Qt.AlignHCenter
                    name: page.pairing ? page.pairing.deviceIcon : ""
                    size: page.compact ? 80 : 140
                    color: Theme.primary
                }

                Label {
                    objectName: "deviceName"
                    Layout.fillWidth: true
                    text: page.pairing ? page.pairing.displayName : ""
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font.pixelSize: page.compact ? 20 : 26
                    font.bold: true
                }

                Label {
                    objectName: "deviceIp"
                    Layout.fillWidth: true
                    text: page.pairing ? page.pairing.ip : ""
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    font.pixelSize: page.compact ? 14 : 16
                    color: Theme.onSurfaceVariant
                }

                Item {
                    Layout.fillHeight: true
                }

                Button {
                    objectName: "advancedButton"
                    Layout.alignment: Qt.AlignHCenter
                    flat: true
                    Material.foreground: Theme.primary
                    text: Texts.advanced
                    onClicked: if (page.pairing) page.pairing.edit()
                }

                AnswerButton {
                    objectName: "approveButton"
                    Layout.alignment: Qt.AlignHCenter
                    compact: page.compact
                    text: Texts.approve
                    iconName: "check"
                    fillColor: "#2e7d32"
                    onClicked: if (page.pairing) page.pairing.approve()
                }

                AnswerButton {
                    objectName: "declineButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.bottomMargin: page.compact ? 16 : 32
                    compact: page.compact
                    text: Texts.decline
                    iconName: "close"
                    fillColor: "#c62828"
                    onClicked: if (page.pairing) page.pairing.decline()
                }
            }
        }
    }

    Connections {
        target: page.pairing
        function onCloseRequested() {
            page.close()
        }
    }

    onClosed: {
        if (request)
            request.dismiss()
        if (destroyOnClose)
            destroy()
    }
}
