import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// Where a received file goes on a phone or tablet: the gallery tile closes the sheet with
// "gallery"; the switch below it stores the setting deleteSaved at once, whatever follows.
ModalBottomSheet {
    id: sheet
    objectName: "saveToSheet"

    readonly property SheetRequest sheetRequest: request as SheetRequest
    property DeleteSavedSwitch deleteSaved: sheetRequest ? sheetRequest.deleteSaved : null

    BottomSheetFrame {
        anchors.fill: parent
        title: Texts.saveTo
        onDragDismissed: sheet.close()

        ItemDelegate {
            id: galleryTile
            objectName: "galleryTile"
            Layout.fillWidth: true
            onClicked: sheet.answerWith(() => sheet.sheetRequest.press())
            contentItem: RowLayout {
                spacing: 16
                DialogIcon {
                    name: "photo_library"
                    color: Theme.onSurface
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "galleryTitle"
                        Layout.fillWidth: true
                        text: Texts.gallery
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                    }
                    Label {
                        objectName: "gallerySubtitle"
                        Layout.fillWidth: true
                        text: Texts.onlyImagesAndVideos
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        opacity: 0.7
                    }
                }
                DialogIcon {
                    objectName: "galleryArrow"
                    // Points to the end of the line, which is on the left in right-to-left text.
                    name: galleryTile.mirrored ? "arrow_back" : "arrow_forward"
                    color: Theme.onSurfaceVariant
                }
            }
        }

        MenuSeparator {
            Layout.fillWidth: true
        }

        SwitchDelegate {
            id: deleteSavedSwitch
            objectName: "deleteSavedSwitch"
            Layout.fillWidth: true
            text: Texts.deleteSavedFiles
            checked: sheet.deleteSaved ? sheet.deleteSaved.checked : false
            onToggled: {
                if (sheet.deleteSaved)
                    sheet.deleteSaved.store(checked)
                checked = Qt.binding(() => sheet.deleteSaved ? sheet.deleteSaved.checked : false)
            }
            contentItem: RowLayout {
                spacing: 8
                DialogIcon {
                    name: "delete_outline"
                    color: Theme.onSurface
                }
                Label {
                    objectName: "deleteSavedLabel"
                    Layout.fillWidth: true
                    // Clear of the switch indicator at the row's end.
                    Layout.rightMargin: deleteSavedSwitch.mirrored
                                        ? 0 : deleteSavedSwitch.indicator.width + deleteSavedSwitch.spacing
                    Layout.leftMargin: deleteSavedSwitch.mirrored
                                       ? deleteSavedSwitch.indicator.width + deleteSavedSwitch.spacing : 0
                    text: deleteSavedSwitch.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
            }
        }
    }
}
