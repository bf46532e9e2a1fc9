import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quendrel

// The keyboard focus's own mark: a ring just outside the control that Tab or the arrow keys
// reached, drawn above the window and its popups. A pointer's hover and a click never show it,
// so the focused control stays the one with the ring whatever the pointer is over.
Rectangle {
    id: ring
    objectName: "focusRing"

    readonly property Item target: Window.activeFocusItem
    readonly property T.Control control: target as T.Control
    readonly property bool shown: control !== null && control.visible && control.visualFocus
    // Tool and round buttons are square: their ring is a circle, as their ripple is.
    readonly property bool round: target !== null && Math.abs(target.width - target.height) < 2
    readonly property real gap: 2

    parent: Overlay.overlay
    z: 1000
    visible: shown
    color: "transparent"
    border.width: 2
    border.color: Theme.primary
    radius: round ? Math.min(width, height) / 2 : 8

    function follow() {
        if (!shown || !parent)
            return
        const at = target.mapToItem(parent, 0, 0)
        x = at.x - gap
        y = at.y - gap
        width = target.width + 2 * gap
        height = target.height + 2 * gap
    }

    onTargetChanged: follow()
    onShownChanged: follow()
    // The control may move under the ring (a list scrolls, a popup opens); each frame puts the
    // ring back on it while it shows.
    FrameAnimation {
        running: ring.shown
        onTriggered: ring.follow()
    }
}
