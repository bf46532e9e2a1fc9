import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// One received file as a row: its thumbnail, its name and what is known of it, and its menu, or
// its check box while files are being selected. A dot at the left edge marks it unread.
ItemDelegate {
    id: row
    objectName: "inboxListRow"

    required property int index
    required property string fileName
    required property string subtitle
    required property string label
    required property bool showsPreview
    required property string previewSource
    required property bool unread
    required property bool selected
    property bool framed: false

    height: 64
    padding: 0
    leftPadding: 16
    rightPadding: 4
    highlighted: selected

    background: Rectangle {
        radius: row.framed ? 12 : 0
        color: row.selected ? Theme.secondaryContainer
                            : (row.down ? Theme.surfaceVariant : "transparent")
    }

    contentItem: RowLayout {
        spacing: 16
        FileThumbnail {
            objectName: "rowThumbnail"
            showsPreview: row.showsPreview
            previewSource: row.previewSource
            label: row.label
            backgroundColor: row.selected ? "transparent" : Theme.surfaceVariant
            desktop: Inbox.desktop
        }
        Column {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "rowFileName"
                // Set, not implied by the text: a Latin name keeps to the start edge right to left.
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: row.fileName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: row.selected ? Theme.onSecondaryContainer : Theme.onSurface
            }
            Label {
                objectName: "rowSubtitle"
                // Set, not implied by the text: a Latin name keeps to the start edge right to left.
                horizontalAlignment: Text.AlignLeft
                width: parent.width
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 12
                color: Theme.onSurfaceVariant
            }
        }
        HistoryMenuButton {
            visible: !Inbox.selectionMode
            entryIndex: row.index
            inListRow: true
            anchorItem: row
        }
        SelectionMarker {
            visible: Inbox.selectionMode
            marked: row.selected
            onClicked: Inbox.toggleEntrySelection(row.index)
        }
    }

    onClicked: Inbox.openEntry(index)
    onPressAndHold: Inbox.longPressEntry(index)

    // At the left edge in either reading direction: x is not mirrored.
    UnreadDot {
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        unread: row.unread
    }
}
