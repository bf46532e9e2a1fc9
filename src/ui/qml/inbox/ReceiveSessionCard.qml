import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The upload a peer is making to this device: who sends, the file under way, the progress and
// a button that cancels it. An upload that ended with failed files leaves the card saying so
// until its button closes it. Nothing while no upload runs; it grows and shrinks over 500 ms.
Item {
    id: card
    objectName: "receiveSessionCard"

    property real sidePadding: 15

    height: Inbox.hasSession ? frame.implicitHeight + 8 : 0
    clip: true
    Behavior on height {
        NumberAnimation { duration: 500; easing.type: Easing.InOutQuad }
    }

    Rectangle {
        id: frame
        visible: card.height > 0
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: card.sidePadding
        anchors.rightMargin: card.sidePadding
        implicitHeight: content.implicitHeight + 24
        radius: 12
        color: Theme.surfaceVariant

        ColumnLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 12
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                Label {
                    objectName: "cardSender"
                    // Set, not implied by the text: a Latin name keeps to the start edge right to left.
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    text: Inbox.cardSender
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.bold: true
                }
                ToolButton {
                    id: cancelButton
                    objectName: "cancelReceiveButton"
                    contentItem: Icon { name: "close"; color: Theme.onSurface }
                    AppToolTip {
                        text: Inbox.cardFailed ? Texts.closeLabel : Texts.cancel
                        visible: cancelButton.hovered
                    }
                    onClicked: Inbox.cancelIncomingTransfer()
                }
            }
            Label {
                objectName: "cardFailure"
                visible: Inbox.cardFailed
                Layout.fillWidth: true
                text: Inbox.cardFailure
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
            }
            RowLayout {
                visible: !Inbox.cardFailed
                Layout.fillWidth: true
                Label {
                    objectName: "cardCurrent"
                    // Set, not implied by the text: a Latin name keeps to the start edge right to left.
                    horizontalAlignment: Text.AlignLeft
                    Layout.fillWidth: true
                    text: Inbox.cardCurrent
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Label {
                    objectName: "cardPercent"
                    text: Inbox.cardPercent
                    textFormat: Text.PlainText
                }
            }
            ProgressBar {
                objectName: "receiveProgress"
                visible: !Inbox.cardFailed
                Layout.fillWidth: true
                value: Inbox.cardFraction
            }
            RowLayout {
                visible: !Inbox.cardFailed
                Layout.fillWidth: true
                Label {
                    objectName: "cardPosition"
                    Layout.fillWidth: true
                    text: Inbox.cardPosition
                    textFormat: Text.PlainText
                }
                Label {
                    objectName: "cardBytes"
                    // Two amounts in Latin letters around the locale's word: the paragraph reads
                    // in the interface's direction, so the received amount comes first.
                    text: Texts.rightToLeft ? "\u200F" + Inbox.cardBytes : Inbox.cardBytes
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
