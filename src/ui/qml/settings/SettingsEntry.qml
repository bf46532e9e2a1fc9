import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// A row of a settings card that opens something: icon, title, an optional subtitle and
// whatever is put at its end.
ItemDelegate {
    id: entry

    property string iconName
    property bool mirrorIcon: false
    property string title
    property string subtitle
    property int subtitleLines: 2
    // A circle of that colour at the row's end, when shown.
    property bool showColor: false
    property color trailingColor: "transparent"

    // The keys reach the row as they reach the switches, so its dialog opens from them too.
    focusPolicy: Qt.StrongFocus
    // Whether the keys are in a popup other than the one this row is on: the dialog the row opened.
    readonly property bool covered: topOf(Window.activeFocusItem) !== topOf(entry)

    // The item below the window's overlay that holds `item`: a popup's own item, or the page.
    function topOf(item: Item): Item {
        while (item && item.parent && item.parent !== Overlay.overlay)
            item = item.parent
        return item
    }

    width: parent ? parent.width : implicitWidth
    // The dialog the row opened took the pointer's hover without telling the row; once the keys
    // are back the row drops the hover unless the pointer is over it.
    onCoveredChanged: {
        if (!covered && hovered)
            PointerHover.dropIfAway(entry)
    }
    leftPadding: 16
    rightPadding: 16
    topPadding: 8
    bottomPadding: 8

    contentItem: RowLayout {
        spacing: 16

        DialogIcon {
            objectName: "entryIcon"
            name: entry.iconName
            color: Theme.onSurfaceVariant
            transform: Scale {
                origin.x: 12
                xScale: entry.mirrorIcon ? -1 : 1
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2

            Label {
                objectName: "entryTitle"
                Layout.fillWidth: true
                text: entry.title
                // Set, not left to the text: a Latin name or number follows the page's side too.
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 16
                color: Theme.onSurface
            }
            Label {
                objectName: "entrySubtitle"
                Layout.fillWidth: true
                visible: entry.subtitle !== ""
                text: entry.subtitle
                horizontalAlignment: Text.AlignLeft
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: entry.subtitleLines
                elide: Text.ElideRight
                font.pixelSize: 14
                color: Theme.onSurfaceVariant
            }
        }
        Rectangle {
            objectName: "trailingCircle"
            visible: entry.showColor
            implicitWidth: 28
            implicitHeight: 28
            radius: 14
            color: entry.trailingColor
        }
    }
}
