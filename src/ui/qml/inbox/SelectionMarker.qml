import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// The check box of an entry while files are being selected.
ToolButton {
    id: marker
    objectName: "selectionMarker"
    property bool marked: false
    property color checkedColor: Theme.onSurface
    contentItem: Icon {
        name: marker.marked ? "check_circle" : "radio_button_unchecked"
        color: marker.marked ? marker.checkedColor : Theme.onSurfaceVariant
    }
}
