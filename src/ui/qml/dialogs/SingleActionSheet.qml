import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// A message with one button, which closes the sheet with false.
ModalBottomSheet {
    id: sheet

    readonly property SheetRequest sheetRequest: request as SheetRequest
    readonly property bool warning: sheetRequest !== null && sheetRequest.warning

    BottomSheetFrame {
        anchors.fill: parent
        title: sheet.sheetRequest ? sheet.sheetRequest.title : ""
        subtitle: sheet.sheetRequest ? sheet.sheetRequest.text : ""
        warning: sheet.warning
        onDragDismissed: sheet.close()

        FilledButton {
            objectName: "sheetButton"
            Layout.fillWidth: true
            text: sheet.sheetRequest ? sheet.sheetRequest.buttonLabel : ""
            fillColor: sheet.warning ? Theme.error : Theme.primary
            labelColor: sheet.warning ? Theme.onError : Theme.onPrimary
            onClicked: sheet.answerWith(() => sheet.sheetRequest.press())
        }
    }
}
