import QtQuick
import QtQuick.Controls.Material
import Quendrel

// A 40 × 40 preview for list rows: the picture covering the box, or the type label.
Rectangle {
    id: box

    property bool showsPreview: false
    property string previewSource
    property int previewWidth: 200
    property string label
    property color backgroundColor: Theme.surfaceVariant
    property bool desktop: true

    width: 40
    height: 40
    color: showsPreview ? "transparent" : backgroundColor
    clip: true

    Image {
        id: preview
        objectName: "thumbnailPreview"
        anchors.fill: parent
        visible: box.showsPreview
        source: box.showsPreview ? box.previewSource : ""
        sourceSize.width: box.previewWidth
        fillMode: Image.PreserveAspectCrop
        smooth: true
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity {
            NumberAnimation { duration: box.desktop ? 350 : 500 }
        }
    }

    Icon {
        objectName: "thumbnailBrokenImage"
        anchors.centerIn: parent
        visible: box.showsPreview && preview.status === Image.Error
        name: "broken_image"
        color: Theme.error
    }

    Label {
        objectName: "thumbnailLabel"
        anchors.fill: parent
        anchors.margins: 2
        visible: !box.showsPreview
        text: box.label
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: 14
        minimumPixelSize: 6
        fontSizeMode: Text.Fit
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
    }
}
