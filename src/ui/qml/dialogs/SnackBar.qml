import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// A toast on the bottom edge for 4 s: an icon, the message and either an action or a close
// button. Swiping it down closes it early.
Popup {
    id: bar

    // Accepted when the action is pressed; the opener runs the action's handler.
    property DialogRequest request: null
    property bool destroyOnClose: false
    readonly property SnackBarRequest snackBarRequest: request as SnackBarRequest
    readonly property string text: snackBarRequest ? snackBarRequest.text : ""
    readonly property bool error: snackBarRequest !== null && snackBarRequest.error
    readonly property string actionLabel: snackBarRequest ? snackBarRequest.actionLabel : ""
    property int duration: 4000
    // Kept clear at the bottom of the window: the narrow layout's bottom bar.
    property real bottomClearance: 0
    readonly property color backgroundColor: error ? Theme.error : Theme.inverseSurface
    readonly property color foregroundColor: error ? Theme.onError : Theme.inverseOnSurface

    parent: Overlay.overlay
    modal: false
    focus: false
    closePolicy: Popup.NoAutoClose
    x: 0
    y: parent ? parent.height - bottomClearance - height : 0
    width: parent ? parent.width : 0
    padding: 0
    leftPadding: 16
    rightPadding: 8
    topPadding: 6
    bottomPadding: 6
    clip: true

    background: Rectangle {
        color: bar.backgroundColor
    }

    RowLayout {
        anchors.fill: parent
        spacing: 12

        transform: Translate {
            y: swipe.active ? Math.max(0, swipe.translation.y) : 0
        }

        DialogIcon {
            objectName: "snackBarIcon"
            name: bar.error ? "error" : "info"
            color: bar.foregroundColor
            size: 22
        }

        Label {
            objectName: "snackBarText"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.bottomMargin: 8
            // The paragraph reads in the interface's direction, not in that of its first letter:
            // a toast that starts with a Latin device name still reads right to left in Arabic,
            // its colon after the name and the whole text at the start edge.
            text: Texts.rightToLeft ? "\u200F" + bar.text : bar.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: bar.foregroundColor
        }

        Button {
            objectName: "snackBarAction"
            visible: bar.actionLabel !== ""
            flat: true
            text: bar.actionLabel
            Material.foreground: Theme.inversePrimary
            onClicked: {
                if (bar.snackBarRequest)
                    bar.snackBarRequest.press()
                bar.close()
            }
        }

        ToolButton {
            id: closeButton
            objectName: "snackBarClose"
            visible: bar.snackBarRequest === null || bar.snackBarRequest.showCloseIcon
            focusPolicy: Qt.NoFocus
            contentItem: DialogIcon {
                name: "close"
                color: bar.foregroundColor
                size: 20
            }
            AppToolTip {
                text: Texts.closeLabel
                visible: closeButton.hovered && Texts.closeLabel !== ""
                delay: 500
            }
            onClicked: bar.close()
        }
    }

    DragHandler {
        id: swipe
        target: null
        xAxis.enabled: false
        onActiveChanged: {
            if (!active && translation.y > bar.height / 3)
                bar.close()
        }
    }

    Timer {
        id: lifetime
        interval: bar.duration
        onTriggered: bar.close()
    }

    onOpened: lifetime.start()
    onClosed: {
        if (request)
            request.dismiss()
        if (destroyOnClose)
            destroy()
    }
}
