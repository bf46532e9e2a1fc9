import QtQuick
import Quendrel

// What stands above the files and scrolls with them: the sender chips and the running upload.
Column {
    id: headerColumn
    objectName: "inboxTabHeader"
    property real fullWidth
    property real windowWidth
    width: fullWidth
    readonly property Item firstControl: chips.firstControl
    InboxHeader {
        id: chips
        width: headerColumn.fullWidth
    }
    ReceiveSessionCard {
        width: headerColumn.fullWidth
        sidePadding: Inbox.cardPadding(headerColumn.windowWidth)
    }
}
