import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The end of an upload: counts, size, time and speed, all worked out by the opener. Its button
// closes with true, which clears the files that were sent.
ModalBottomSheet {
    id: sheet

    readonly property SheetRequest sheetRequest: request as SheetRequest
    readonly property string sentLine: sheetRequest ? sheetRequest.sentLine : ""
    readonly property string failedLine: sheetRequest ? sheetRequest.failedLine : ""

    BottomSheetFrame {
        anchors.fill: parent
        title: sheet.sheetRequest ? sheet.sheetRequest.title : ""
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
            text: sheet.sheetRequest ? sheet.sheetRequest.stats : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            opacity: 0.7
        }

        FilledButton {
            objectName: "sheetButton"
            Layout.fillWidth: true
            Layout.topMargin: 5
            text: sheet.sheetRequest ? sheet.sheetRequest.buttonLabel : ""
            onClicked: sheet.answerWith(() => sheet.sheetRequest.press())
        }
    }
}
