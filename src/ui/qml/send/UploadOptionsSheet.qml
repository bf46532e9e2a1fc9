import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The two choices that shape every sending; each switch is stored as soon as it is flipped.
ModalBottomSheet {
    id: sheet
    objectName: "uploadOptionsSheet"

    BottomSheetFrame {
        anchors.fill: parent
        title: Texts.uploadOptions
        onDragDismissed: sheet.close()

        SwitchDelegate {
            objectName: "overwriteSwitch"
            Layout.fillWidth: true
            text: Texts.overwriteExistingFiles
            checked: SendTabModel.overwriteExisting
            onToggled: {
                SendTabModel.setOverwriteExisting(checked)
                checked = Qt.binding(() => SendTabModel.overwriteExisting)
            }
        }
        SwitchDelegate {
            objectName: "uploadInfoSwitch"
            Layout.fillWidth: true
            text: Texts.showUploadInfo
            checked: SendTabModel.uploadInfo
            onToggled: {
                SendTabModel.setUploadInfo(checked)
                checked = Qt.binding(() => SendTabModel.uploadInfo)
            }
        }
        MenuSeparator {
            Layout.fillWidth: true
        }
        FilledButton {
            objectName: "closeOptionsButton"
            Layout.alignment: Qt.AlignHCenter
            text: Texts.closeLabel
            onClicked: sheet.close()
        }
    }
}
