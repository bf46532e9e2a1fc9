import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The end of an upload: counts, size, time and speed, all worked out by the opener. Its button
// closes with true, which clears the files that were sent.
ModalBottomSheet {
    id: sheet

    property string title
    property string sentLine
    property string failedLine
    property string stats
    property string buttonLabel

    BottomSheetFrame {
        anchors.fill: parent
        title: sheet.title
        onDragDismissed: sheet.close()

        Label {
            objectName: "sentLine"
            Layout.fillWidth: true
            visible: sheet.sentLine !== ""
            text: sheet.sentLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }

        Label {
            objectName: "failedLine"
            Layout.fillWidth: true
            visible: sheet.failedLine !== ""
            text: sheet.failedLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.error
        }

        Label {
            objectName: "statsText"
            Layout.fillWidth: true
            text: sheet.stats
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            opacity: 0.7
        }

        FilledButton {
            objectName: "sheetButton"
            Layout.fillWidth: true
            Layout.topMargin: 5
            text: sheet.buttonLabel
            onClicked: sheet.answer(true)
        }
    }
}
