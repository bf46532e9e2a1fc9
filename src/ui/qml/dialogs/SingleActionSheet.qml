import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// A message with one button, which closes the sheet with false.
ModalBottomSheet {
    id: sheet

    property string title
    property string text
    property string buttonLabel
    property bool warning: false

    BottomSheetFrame {
        anchors.fill: parent
        title: sheet.title
        subtitle: sheet.text
        warning: sheet.warning
        onDragDismissed: sheet.close()

        FilledButton {
            objectName: "sheetButton"
            Layout.fillWidth: true
            text: sheet.buttonLabel
            fillColor: sheet.warning ? Theme.error : Theme.primary
            labelColor: sheet.warning ? Theme.onError : Theme.onPrimary
            onClicked: sheet.answer(false)
        }
    }
}
