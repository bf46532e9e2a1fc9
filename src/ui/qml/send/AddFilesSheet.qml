import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// Phones and tablets: the camera, the gallery's images or videos, files of any kind, or
// clearing the selection. Every entry closes the sheet before it starts.
ModalBottomSheet {
    id: sheet
    objectName: "addFilesSheet"

    function choose(action) {
        close()
        action()
    }

    component Entry: ItemDelegate {
        id: entry
        property string iconName
        property string title
        property string subtitle
        Layout.fillWidth: true
        contentItem: RowLayout {
            spacing: 16
            Icon {
                name: entry.iconName
                color: Theme.onSurface
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: entry.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: entry.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    opacity: 0.7
                }
            }
            Icon {
                name: "arrow_forward"
                directional: true
                color: Theme.onSurfaceVariant
            }
        }
    }

    BottomSheetFrame {
        anchors.fill: parent
        title: Texts.dropHint
        onDragDismissed: sheet.close()

        Entry {
            objectName: "addPhoto"
            iconName: "photo_camera"
            title: Texts.photo
            subtitle: Texts.takePhotoLabel
            onClicked: sheet.choose(() => SendTabModel.takePhoto())
        }
        Entry {
            objectName: "addImages"
            iconName: "image"
            title: Texts.image
            subtitle: Texts.selectImagesFromGallery
            onClicked: sheet.choose(() => SendTabModel.pickGallery(false))
        }
        Entry {
            objectName: "addVideos"
            iconName: "movie"
            title: Texts.video
            subtitle: Texts.selectVideosFromGallery
            onClicked: sheet.choose(() => SendTabModel.pickGallery(true))
        }
        Entry {
            objectName: "addAnyFiles"
            iconName: "description"
            title: Texts.fileTitle
            subtitle: Texts.selectFilesOfAnyType
            onClicked: sheet.choose(() => SendTabModel.pickFiles())
        }
        MenuSeparator {
            Layout.fillWidth: true
        }
        Entry {
            objectName: "clearFiles"
            iconName: "clear_all"
            title: Texts.clear
            subtitle: Texts.clearSelectedFiles
            onClicked: sheet.choose(() => SendTabModel.clearSelection())
        }
    }
}
