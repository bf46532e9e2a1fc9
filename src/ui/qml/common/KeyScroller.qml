import QtQuick

// Scrolls `target` from the keyboard: the arrows by a line, Page Up and Page Down by a screen,
// Home and End to either end. Other keys, and keys with nothing to scroll, go on to the parent.
QtObject {
    id: scroller

    property Flickable target: null
    property real lineStep: 40

    function handle(event: KeyEvent) {
        const view = target
        if (!view || view.contentHeight <= view.height || event.modifiers !== Qt.NoModifier) {
            event.accepted = false
            return
        }
        const top = view.originY - view.topMargin
        const bottom = view.originY + view.contentHeight + view.bottomMargin - view.height
        let y = view.contentY
        switch (event.key) {
        case Qt.Key_Up: y -= lineStep; break
        case Qt.Key_Down: y += lineStep; break
        case Qt.Key_PageUp: y -= view.height * 0.9; break
        case Qt.Key_PageDown: y += view.height * 0.9; break
        case Qt.Key_Home: y = top; break
        case Qt.Key_End: y = bottom; break
        default:
            event.accepted = false
            return
        }
        view.cancelFlick()
        view.contentY = Math.max(top, Math.min(bottom, y))
        event.accepted = true
    }
}
