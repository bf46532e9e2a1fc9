import QtQuick
import Quendrel

// A sheet card in the colours of its kind, in a scroll view for sheets taller than the window.
Flickable {
    id: frame

    property string title
    property string subtitle
    property bool warning: false
    property real padding: 15
    property real bottomInset: 0
    readonly property alias card: card
    default property alias content: card.content

    signal dragDismissed

    implicitWidth: card.maxWidth
    implicitHeight: card.implicitHeight
    contentWidth: width
    contentHeight: card.implicitHeight
    interactive: contentHeight > height
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    SheetCard {
        id: card
        objectName: "sheetCard"
        height: implicitHeight
        title: frame.title
        subtitle: frame.subtitle
        topPadding: frame.padding
        bottomPadding: frame.padding
        leftPadding: frame.padding
        rightPadding: frame.padding
        bottomInset: frame.bottomInset
        background: frame.warning ? Theme.errorContainer : Theme.surfaceVariant
        foreground: frame.warning ? Theme.onErrorContainer : Theme.onSurface
        onDragDismissed: frame.dragDismissed()
    }
}
