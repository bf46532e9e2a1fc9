import QtQuick
import Quendrel

// A label in bold, then its value.
Column {
    id: row
    property string label
    property string value

    objectName: "infoRow"
    spacing: 2

    Text {
        objectName: "infoLabel"
        width: row.width
        text: row.label
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignLeft
        font.bold: true
        font.pixelSize: 14
        color: Theme.onSurface
    }
    LogLineRow {
        objectName: "infoValue"
        width: row.width
        content: row.value
    }
}
