import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// Opens its content (a BottomSheetFrame) as a modal sheet on the bottom edge of the window.
// Escape, a press beside or above the card and a swipe down close it without an answer.
Popup {
    id: sheet

    property DialogRequest request: null
    property bool destroyOnClose: false
    // Set as soon as closing starts: a submit during the exit transition must not count.
    property bool closing: false
    readonly property real topGap: 48

    // Closes after `give` has answered the request; ignored once the sheet is on its way out.
    function answerWith(give) {
        if (!visible || closing || (request && request.finished))
            return
        if (request)
            give()
        close()
    }

    parent: Overlay.overlay
    modal: true
    Overlay.modal: Scrim {}
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    // As wide as its card, so that a press beside the card is outside the sheet.
    width: parent ? Math.min(parent.width, 400) : 0
    x: parent ? (parent.width - width) / 2 : 0
    height: Math.min(implicitHeight, parent ? parent.height - topGap : implicitHeight)
    y: parent ? parent.height - height : 0

    background: null

    enter: Transition {
        NumberAnimation {
            property: "opacity"
            from: 0
            to: 1
            duration: 150
        }
    }
    exit: Transition {
        NumberAnimation {
            property: "opacity"
            from: 1
            to: 0
            duration: 100
        }
    }

    onAboutToShow: closing = false
    onAboutToHide: closing = true
    onClosed: {
        if (request)
            request.dismiss()
        if (destroyOnClose)
            destroy()
    }
}
