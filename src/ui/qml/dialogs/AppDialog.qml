import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The frame of the app's dialogs. Title and body scroll together when the window is too low;
// the buttons stay in view below them. Views opened by the dialog host answer through their
// typed `request`; dialogs used directly just close.
Dialog {
    id: dialog

    property DialogRequest request: null
    property bool destroyOnClose: false
    // Set as soon as closing starts: a submit during the exit transition must not count.
    property bool closing: false
    readonly property real maxContentWidth: 412
    // Extra views in the title row, after the title text.
    property alias titleExtras: titleRow.data
    default property alias body: bodyColumn.data
    property alias actions: actionRow.data

    // Closes after `give` has answered the request; ignored once the dialog is on its way out.
    function answerWith(give) {
        if (!visible || closing || (request && request.finished))
            return
        if (request)
            give()
        close()
    }

    function dismiss() {
        if (visible)
            close()
    }

    parent: Overlay.overlay
    // Centred on whole device pixels: from a half pixel the frame's layer was drawn a pixel
    // higher on its right than on its left, a step at the top-right and bottom-left corners.
    x: parent ? Math.round((parent.width - width) / 2 * Screen.devicePixelRatio)
                / Screen.devicePixelRatio : 0
    y: parent ? Math.round((parent.height - height) / 2 * Screen.devicePixelRatio)
                / Screen.devicePixelRatio : 0
    modal: true
    Overlay.modal: Scrim {}
    // Not the page's colour, which the window hands down: the dialog must stand out from it.
    Material.background: Theme.surfaceContainerHigh
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parent ? parent.width - 32 : maxContentWidth,
                    maxContentWidth + leftPadding + rightPadding)
    height: Math.min(implicitHeight, parent ? parent.height - 32 : implicitHeight)

    header: Item {
        visible: false
    }

    // The aliases above reach into this content, so it is built at once on purpose; nothing
    // replaces it, so there is no style default whose creation deferring would spare.
    // qmllint disable deferred-property-id
    contentItem: ColumnLayout {
        spacing: 20

        Flickable {
            id: scroller
            // Keys the dialog's buttons leave unused come up to here.
            focus: true
            Keys.onPressed: event => keyScroller.handle(event)
            KeyScroller {
                id: keyScroller
                target: scroller
            }
            objectName: "dialogScroller"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: column.implicitHeight
            Layout.minimumHeight: Math.min(column.implicitHeight, 48)
            implicitWidth: column.implicitWidth
            contentHeight: column.implicitHeight
            contentWidth: width
            clip: true
            interactive: contentHeight > height
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {
                policy: scroller.interactive ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            }

            ColumnLayout {
                id: column
                width: scroller.width
                spacing: 16

                RowLayout {
                    id: titleRow
                    Layout.fillWidth: true
                    Layout.maximumWidth: dialog.maxContentWidth
                    visible: dialog.title !== "" || children.length > 1

                    Label {
                        objectName: "dialogTitle"
                        Layout.fillWidth: true
                        text: dialog.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: 22
                        visible: text !== ""
                    }
                }

                ColumnLayout {
                    id: bodyColumn
                    Layout.fillWidth: true
                    Layout.maximumWidth: dialog.maxContentWidth
                    spacing: 12
                    visible: children.length > 0
                }
            }
        }

        RowLayout {
            id: actionRow
            Layout.alignment: Qt.AlignRight
            spacing: 8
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
