import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// The received files, newest first: the sender chips and the running upload on top, then the
// files as a list or as a grid of cards, all in one view that scrolls. While files are selected
// the selection sheet stands at the bottom.
//
// The views' header, rows and footer read this tab's figures by id. They are made by the views
// inside the tab, so the ids always resolve; bound components would tell the linter as much,
// but Qt 6.4's list views then cannot make their header and footer.
// qmllint disable unqualified
Item {
    id: tab
    objectName: "inboxTab"

    property bool gridView: true
    // The shell passes its own width, which is the window's.
    property real windowWidth: Window.width
    readonly property bool framed: Inbox.framed(windowWidth)
    readonly property real listPadding: Inbox.listPadding(windowWidth)
    readonly property real gridPadding: Inbox.gridPadding(windowWidth)
    readonly property int gridColumns: Inbox.gridColumns(windowWidth)
    readonly property real bottomSpace: Inbox.selectionMode ? 140 : 0
    readonly property bool showsGrid: gridView && !Inbox.empty
    readonly property Flickable view: showsGrid ? grid : list
    // What the selection sheet takes of the tab's bottom edge; the shell's floating button
    // stands above it.
    readonly property real sheetClearance: selectionSheet.visible ? selectionSheet.height + 8 : 0
    // Where the first Tab goes: the header's first button. Both headers say which it is.
    readonly property Item headerItem: showsGrid ? grid.headerItem : list.headerItem
    // qmllint disable type
    readonly property Item mainAction: headerItem ? headerItem.firstControl : null
    // qmllint enable type

    // Until the user scrolls, a view stays at its start with the header in sight. The view lays
    // its rows out before it makes the header, and keeps the rows where they are as the header
    // grows (the upload's card opening), which would leave the chips and the card above the top.
    function holdStart(view: Flickable, keepsStart: bool) {
        if (keepsStart && !view.moving && view.contentY !== view.originY)
            view.contentY = view.originY
    }

    ListView {
        id: list
        objectName: "inboxList"
        anchors.fill: parent
        visible: !tab.showsGrid
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: tab.showsGrid ? null : Inbox.entries
        property bool keepsStart: true
        onMovementStarted: keepsStart = false
        onMovementEnded: keepsStart = atYBeginning
        onContentYChanged: tab.holdStart(list, keepsStart)
        onOriginYChanged: tab.holdStart(list, keepsStart)
        ScrollBar.vertical: ScrollBar {
            onPressedChanged: list.keepsStart = !pressed && list.atYBeginning
        }
        header: listHeader
        delegate: InboxListRow {
            x: tab.listPadding
            width: list.width - 2 * tab.listPadding
            framed: tab.framed
        }
        footer: listFooter
    }

    GridView {
        id: grid
        objectName: "inboxGrid"
        anchors.fill: parent
        visible: tab.showsGrid
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: tab.showsGrid ? Inbox.entries : null
        property bool keepsStart: true
        onMovementStarted: keepsStart = false
        onMovementEnded: keepsStart = atYBeginning
        onContentYChanged: tab.holdStart(grid, keepsStart)
        onOriginYChanged: tab.holdStart(grid, keepsStart)
        ScrollBar.vertical: ScrollBar {
            onPressedChanged: grid.keepsStart = !pressed && grid.atYBeginning
        }
        leftMargin: tab.gridPadding
        rightMargin: tab.gridPadding
        cellWidth: Math.floor((width - 2 * tab.gridPadding) / tab.gridColumns)
        cellHeight: cellWidth
        header: gridHeader
        delegate: InboxGridCell {
            width: grid.cellWidth
            height: grid.cellHeight
        }
        footer: Item {
            width: 1
            height: Inbox.selectionMode ? 140 : 15
        }
    }

    Component {
        id: listHeader
        InboxTabHeader {
            fullWidth: list.width
            windowWidth: tab.windowWidth
        }
    }

    // The empty state takes what the header leaves and does not scroll.
    Component {
        id: listFooter
        Item {
            width: list.width
            height: Inbox.empty ? Math.max(0, list.height - (list.headerItem ? list.headerItem.height : 0))
                                : tab.bottomSpace
            Column {
                objectName: "inboxEmptyState"
                visible: Inbox.empty
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 12
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "file_download"
                    size: 96
                    color: Theme.onSurfaceVariant
                }
                Label {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: Texts.incomingFilesAppearHere
                    textFormat: Text.PlainText
                    color: Theme.onSurfaceVariant
                }
            }
        }
    }

    Component {
        id: gridHeader
        Item {
            width: grid.width - 2 * tab.gridPadding
            height: gridHeaderContent.height
            readonly property Item firstControl: gridHeaderContent.firstControl
            InboxTabHeader {
                id: gridHeaderContent
                x: -tab.gridPadding
                fullWidth: grid.width
                windowWidth: tab.windowWidth
            }
        }
    }

    // Beneath a modal dialog the shortcut is off: Escape then closes the dialog.
    Shortcut {
        sequence: "Escape"
        enabled: Inbox.selectionMode && tab.visible
        onActivated: Inbox.exitSelectionMode()
    }

    SelectionSheet {
        id: selectionSheet
        visible: Inbox.selectionMode
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 540)
    }
}
