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

        Button {
            objectName: "sheetButton"
            Layout.fillWidth: true
            highlighted: true
            text: sheet.buttonLabel
            Material.accent: sheet.warning ? Theme.error : sheet.Material.accent
            onClicked: sheet.answer(false)
        }
    }
}
