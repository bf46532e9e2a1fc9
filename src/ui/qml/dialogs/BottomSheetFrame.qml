import QtQuick
import QtQuick.Controls.Material

// A sheet card in the colours of its kind, in a scroll view for sheets taller than the window.
Flickable {
    id: frame

    property QtObject host: null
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
        background: frame.host ? (frame.warning ? frame.host.errorContainerColor
                                                : frame.host.raisedSurfaceColor)
                               : Material.dialogColor
        foreground: frame.host ? (frame.warning ? frame.host.onErrorContainerColor
                                                : frame.host.onSurfaceColor)
                               : Material.foreground
        onDragDismissed: frame.dragDismissed()
    }
}
