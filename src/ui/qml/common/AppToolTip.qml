import QtQuick
import QtQuick.Controls.Material

// A tooltip in Material's own colours, light text on dark grey. It is declared on each control
// instead of attached: the attached tooltip takes the foreground of whatever it hovers, which
// suits the page and reads dark on the grey.
ToolTip {
    id: tip
    objectName: "toolTip"
    Material.foreground: Material.primaryTextColor
}
