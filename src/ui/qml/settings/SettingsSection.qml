import QtQuick
import QtQuick.Controls.Material
import Quendrel

// A card of the settings page: its title, then its entries one below the other.
Rectangle {
    id: section

    property string title
    default property alias entries: column.data

    implicitHeight: column.implicitHeight + 24
    radius: 16
    color: Theme.dark ? Qt.lighter(Theme.surface, 1.35) : Qt.darker(Theme.surface, 1.04)

    Column {
        id: column
        x: 0
        y: 12
        width: section.width

        Label {
            objectName: "sectionTitle"
            x: 16
            width: parent.width - 32
            bottomPadding: 6
            text: section.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 16
            font.weight: Font.Medium
            color: Theme.onSurface
        }
    }
}
