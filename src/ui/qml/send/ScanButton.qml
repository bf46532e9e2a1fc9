import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// Empties the list of nearby devices and scans again; a spinner stands in for the icon while a
// scan runs. Always enabled.
ToolButton {
    id: button
    objectName: "scanButton"
    property bool scanning: NearbyScan.scanning

    checked: scanning
    contentItem: Item {
        implicitWidth: 24
        implicitHeight: 24
        Icon {
            objectName: "scanIcon"
            anchors.centerIn: parent
            visible: !button.scanning
            name: "refresh"
            color: Theme.onSurface
        }
        BusyIndicator {
            objectName: "scanSpinner"
            anchors.centerIn: parent
            width: 24
            height: 24
            padding: 0
            visible: button.scanning
            running: visible
        }
    }
    AppToolTip {
        text: Texts.refresh
        visible: button.hovered
    }
    onClicked: NearbyScan.rescan()
}
