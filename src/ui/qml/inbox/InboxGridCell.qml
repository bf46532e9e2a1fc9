import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// One received file as a square card: size, picture or type, name; its menu in the top end
// corner (its check box while files are being selected) and the unread dot in the other.
Item {
    id: cell
    objectName: "inboxGridCell"

    required property int index
    required property string fileName
    required property string sizeText
    required property string label
    required property bool showsPreview
    required property string previewSource
    required property bool unread
    required property bool selected

    FileCard {
        id: card
        objectName: "inboxFileCard"
        anchors.fill: parent
        anchors.margins: 4
        // A selected cell drops its tile's colour for the selected style of the list's rows.
        cardColor: cell.selected ? Theme.secondaryContainer : "transparent"
        onTapped: Inbox.openEntry(cell.index)
        onLongPressed: Inbox.longPressEntry(cell.index)

        FileTile {
            anchors.fill: parent
            fileName: cell.fileName
            infoText: cell.sizeText
            showsPreview: cell.showsPreview
            previewSource: cell.previewSource
            label: cell.label
            backgroundColor: cell.selected ? "transparent" : Theme.surfaceVariant
            textColor: cell.selected ? Theme.primary : Theme.onSurface
            desktop: Inbox.desktop
        }
    }

    Item {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        width: 40
        height: 40
        HistoryMenuButton {
            anchors.fill: parent
            opacity: Inbox.selectionMode ? 0 : 1
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 500 } }
            entryIndex: cell.index
            inListRow: false
            anchorItem: cell
        }
        SelectionMarker {
            anchors.fill: parent
            opacity: Inbox.selectionMode ? 1 : 0
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 500 } }
            marked: cell.selected
            checkedColor: Theme.primary
            onClicked: Inbox.toggleEntrySelection(cell.index)
        }
    }

    // The other top corner: the left one in left-to-right text, the right one mirrored.
    UnreadDot {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 12
        unread: cell.unread
    }
}
