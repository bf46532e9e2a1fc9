import QtQuick
import Quendrel

// A glyph of the Material icon font, named by its ligature ("settings").
Text {
    id: icon
    property string name
    property real size: 24
    // A glyph that points one way (a list, an arrow) turns in right-to-left layouts.
    property bool directional: false
    readonly property bool mirrored: directional && LayoutMirroring.enabled
    text: name
    font.family: AppShell.iconFontFamily
    font.pixelSize: size
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    transform: Scale {
        origin.x: icon.width / 2
        xScale: icon.mirrored ? -1 : 1
    }
}
