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
    // Drawn at the row's end when set.
    property Component trailing: null

    width: parent ? parent.width : implicitWidth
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
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: entry.subtitleLines
                elide: Text.ElideRight
                font.pixelSize: 14
                color: Theme.onSurfaceVariant
            }
        }
        Loader {
            active: entry.trailing !== null
            visible: active
            sourceComponent: entry.trailing
        }
    }
}
