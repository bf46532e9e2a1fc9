pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The lower part of the Send tab: the devices to send to, the scan and filter controls, the
// devices hidden from the list on request, and the way to the help page. Pulling the list down
// from its top rescans.
Item {
    id: area
    objectName: "receiversArea"

    // Starts collapsed every time the area is made.
    property bool showHidden: false

    function toggleShowMore() {
        showHidden = !showHidden
        if (showHidden) {
            scrollDelay.restart()
        } else {
            scrollDelay.stop()
            scrollToEnd.stop()
        }
    }

    PullToRefresh {
        id: pull
        distance: -body.verticalOvershoot
        onRefreshRequested: Receivers.refreshDevices()
    }

    // The newly shown part comes into view once it is laid out.
    Timer {
        id: scrollDelay
        interval: 200
        onTriggered: {
            scrollToEnd.to = Math.max(body.originY, body.originY + body.contentHeight - body.height)
            scrollToEnd.restart()
        }
    }

    NumberAnimation {
        id: scrollToEnd
        target: body
        property: "contentY"
        duration: 1000
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
    }

    PageBody {
        id: body
        objectName: "receiversBody"
        anchors.fill: parent
        maxContentWidth: 540
        narrowPadding: 0
        widePadding: 10
        touchScrolling: Receivers.touchScrolling
        // A list shorter than the view can still be pulled down.
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.DragAndOvershootBounds
        boundsMovement: touchScrolling ? Flickable.StopAtBounds : Flickable.FollowBoundsBehavior
        onDraggingVerticallyChanged: if (!draggingVertically) pull.release()

        Column {
            id: content
            width: parent.width
            spacing: 10

            RowLayout {
                width: parent.width
                Label {
                    objectName: "receiverTitle"
                    text: Texts.receiver
                    textFormat: Text.PlainText
                    font.pixelSize: 22
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    Layout.leftMargin: 10
                }
                ScanButton {
                    scanning: Receivers.scanning
                }
                DeviceTypeFilterMenu {}
            }

            ScanPlaceholderCard {
                width: parent.width
                visible: Receivers.showPlaceholder
                scanning: Receivers.scanning
            }

            Repeater {
                model: Receivers.visibleDevices
                SendTargetTile {
                    width: content.width
                }
            }

            ToolButton {
                id: expandToggle
                objectName: "expandToggle"
                anchors.horizontalCenter: parent.horizontalCenter
                contentItem: Icon {
                    name: area.showHidden ? "expand_less" : "expand_more"
                    color: Theme.onSurface
                }
                AppToolTip {
                    objectName: "expandToolTip"
                    text: area.showHidden ? Texts.showLess : Texts.showMore
                    visible: expandToggle.hovered
                    // Beside the button, at its end side: above it the tip covered the address
                    // of the device listed last.
                    x: expandToggle.mirrored ? -width - 8 : expandToggle.width + 8
                    y: (expandToggle.height - height) / 2
                }
                onClicked: area.toggleShowMore()
            }

            Column {
                id: hiddenSection
                objectName: "hiddenSection"
                width: parent.width
                spacing: 10
                opacity: area.showHidden ? 1 : 0
                visible: opacity > 0
                Behavior on opacity {
                    NumberAnimation {
                        duration: 500
                    }
                }

                Repeater {
                    model: Receivers.hiddenDevices
                    SendTargetTile {
                        width: hiddenSection.width
                    }
                }
                Label {
                    objectName: "deviceNotListedHint"
                    width: parent.width
                    text: Texts.deviceNotListedHint
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.onSurfaceVariant
                }
                Button {
                    objectName: "needHelpButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    flat: true
                    text: Texts.needHelp
                    onClicked: Receivers.openHelp()
                }
            }

            // Room below the end: scrolled there, the last lines stand clear of the shell's
            // floating button (56 high, 16 from the edge).
            Item {
                objectName: "floatingButtonClearance"
                width: 1
                height: 72 - content.spacing
            }
        }
    }

    // Grows in from the top edge as the list is pulled down; goes the moment it is let go.
    Rectangle {
        objectName: "pullIndicator"
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.min(pull.distance, pull.threshold) - height
        width: 40
        height: 40
        radius: 20
        visible: pull.progress > 0
        color: Theme.surface
        border.color: Theme.outline
        opacity: pull.progress
        Icon {
            anchors.centerIn: parent
            name: "refresh"
            color: pull.armed ? Theme.primary : Theme.onSurfaceVariant
            rotation: 360 * pull.progress
        }
    }
}
