pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// The chips that choose a sender, then the mark-all-read and lock buttons, in one row that
// scrolls sideways. A wheel over the row moves the row while it can scroll, and only the row: the
// files below stay where they were.
Item {
    id: header
    objectName: "inboxHeader"

    implicitHeight: 56

    Flickable {
        id: row
        objectName: "chipRow"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        contentWidth: content.width
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: content
            height: row.height
            spacing: 8

            Repeater {
                model: Inbox.chips
                delegate: Item {
                    id: slot
                    required property string label
                    required property string iconName
                    required property bool selected
                    required property string badge
                    required property int groupIndex
                    objectName: "senderChip"
                    width: chip.width + 8
                    height: content.height
                    SenderChip {
                        id: chip
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: 4
                        label: slot.label
                        iconName: slot.iconName
                        selected: slot.selected
                        text: slot.badge
                        onChosen: Inbox.selectSenderGroup(slot.groupIndex)
                    }
                }
            }

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 24
                color: Theme.outline
            }
            ToolButton {
                id: markAllButton
                objectName: "markAllReadButton"
                anchors.verticalCenter: parent.verticalCenter
                enabled: Inbox.markAllEnabled
                contentItem: Icon {
                    name: "mark_email_read"
                    color: markAllButton.enabled ? Theme.onSurface : Theme.outline
                }
                AppToolTip { text: Texts.markAllAsRead; visible: markAllButton.hovered }
                onClicked: Inbox.markAllRead()
            }
            ToolButton {
                id: lockButton
                objectName: "lockButton"
                anchors.verticalCenter: parent.verticalCenter
                contentItem: Icon {
                    objectName: "lockIcon"
                    name: Inbox.passwordSet ? "lock" : "lock_open"
                    color: Theme.onSurface
                }
                AppToolTip {
                    text: Inbox.passwordSet ? Texts.passwordLocked : Texts.passwordUnlocked
                    visible: lockButton.hovered
                }
                onClicked: Inbox.toggleReceivePassword()
            }
        }

        WheelHandler {
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            orientation: Qt.Vertical
            enabled: Inbox.wheelScrolls(0, row.contentWidth - row.width)
            onWheel: event => {
                row.contentX = Inbox.wheelOffset(row.contentX, -event.angleDelta.y / 2, 0,
                                                 row.contentWidth - row.width)
            }
        }
    }
}
