import QtQuick
import QtQuick.Controls.Material
import Quendrel

// The filled button of dialogs and sheets: its label in the "on" colour of its fill. The style
// writes every highlighted label white, which is unreadable on the light accents of the dark
// theme.
Button {
    id: button
    // The fill; `labelColor` must be legible on it.
    property color fillColor: Theme.primary
    property color labelColor: Theme.onPrimary

    highlighted: true
    Material.accent: fillColor

    contentItem: Label {
        objectName: "buttonLabel"
        text: button.text
        font: button.font
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        color: button.enabled ? button.labelColor : button.Material.hintTextColor
    }
}
