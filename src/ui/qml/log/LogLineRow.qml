import QtQuick
import Quendrel

// One paragraph aligned to the start of the line: an optional bold prefix, then the text.
Text {
    id: row
    property string prefix
    property string content

    function escaped(value: string): string {
        return value.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                    .replace(/\n/g, "<br>")
    }

    objectName: "logLineRow"
    text: prefix.length > 0 ? "<b>" + escaped(prefix) + "</b>" + escaped(content) : content
    textFormat: prefix.length > 0 ? Text.StyledText : Text.PlainText
    wrapMode: Text.Wrap
    horizontalAlignment: Text.AlignLeft
    color: Theme.onSurface
    font.pixelSize: 14
}
