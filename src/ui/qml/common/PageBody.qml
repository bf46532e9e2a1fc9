import QtQuick
import QtQuick.Controls.Material
import Quendrel

// A scrolling page whose content is centred and at most `maxContentWidth`
// wide; the padding depends on the layout.
Flickable {
    id: body
    property real maxContentWidth: 540
    property real narrowPadding: 0
    property real widePadding: 0
    property bool touchScrolling: false
    default property alias children: column.data
    readonly property real padding: Home.isMobile(Window.width) ? narrowPadding : widePadding

    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 2 * padding)
    clip: !touchScrolling
    boundsBehavior: touchScrolling ? Flickable.StopAtBounds : Flickable.DragAndOvershootBounds
    ScrollBar.vertical: ScrollBar {}

    Column {
        id: column
        width: Math.min(body.width - 2 * body.padding, body.maxContentWidth)
        x: (body.width - width) / 2
        y: body.padding
    }
}
