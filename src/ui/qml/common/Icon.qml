import QtQuick

// A glyph of the Material icon font, named by its ligature ("settings").
Text {
    property string name
    property real size: 24
    text: name
    font.family: appShell.iconFontFamily
    font.pixelSize: size
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
}
