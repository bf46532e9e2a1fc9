import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// A spinner over the window while a platform picker opens; only its opener
// closes it.
Popup {
    modal: true
    Overlay.modal: Scrim {}
    closePolicy: Popup.NoAutoClose
    anchors.centerIn: Overlay.overlay
    background: Item {}
    BusyIndicator { running: true }
}
