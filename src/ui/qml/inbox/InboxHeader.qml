pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// The chips that choose a sender, then the mark-all-read and lock buttons, in one row that
// scrolls sideways. A wheel over the row moves the row while it can scroll, and only the row: the
// files below stay where they were. A row wider than the window shows its scroll bar, and a
// button the keyboard reaches is scrolled into sight, so that every control can be reached.
Item {
    id: header
    objectName: "inboxHeader"

    implicitHeight: 56
    // The first control a Tab reaches.
    readonly property Item firstControl: markAllButton.enabled ? markAllButton : lockButton

    // Scrolls the row until `item` (a control in it) shows whole.
    function reveal(item: Item) {
        const start = item.mapToItem(content, 0, 0).x
        const end = start + item.width
        const last = Math.max(0, row.contentWidth - row.width)
        if (start < row.contentX)
            row.contentX = Math.max(0, start - 8)
        else if (end > row.contentX + row.width)
            row.contentX = Math.min(last, end - row.width + 8)
    }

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
        ScrollBar.horizontal: ScrollBar {
            objectName: "chipRowScrollBar"
            policy: row.contentWidth > row.width + 1 ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
        }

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
                onActiveFocusChanged: if (activeFocus) header.reveal(markAllButton)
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
                onActiveFocusChanged: if (activeFocus) header.reveal(lockButton)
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
