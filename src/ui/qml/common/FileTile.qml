import QtQuick
import QtQuick.Controls.Material
import Quendrel

// The body of a file card: the information line, the picture or the type label, the name.
Item {
    id: tile

    property string fileName
    property string infoText
    // The caller decides: previews on, a path, an image.
    property bool showsPreview: false
    property string previewSource
    property int previewWidth: 200
    property string label
    property color backgroundColor: Theme.cardColor
    property color textColor: Theme.onSurface
    property bool desktop: true

    Rectangle {
        anchors.fill: parent
        color: tile.backgroundColor
    }

    Label {
        id: info
        objectName: "tileInfo"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 6
        text: tile.infoText
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        color: tile.textColor
    }

    Item {
        id: middle
        anchors.top: info.bottom
        anchors.bottom: name.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 4

        Image {
            id: preview
            objectName: "tilePreview"
            anchors.fill: parent
            visible: tile.showsPreview
            source: tile.showsPreview ? tile.previewSource : ""
            sourceSize.width: tile.previewWidth
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: !tile.desktop
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity {
                NumberAnimation { duration: tile.desktop ? 350 : 500 }
            }
        }

        Icon {
            objectName: "tileBrokenImage"
            anchors.centerIn: parent
            visible: tile.showsPreview && preview.status === Image.Error
            name: "broken_image"
            size: 48
            color: Theme.error
        }

        Label {
            objectName: "tileLabel"
            anchors.fill: parent
            visible: !tile.showsPreview
            text: tile.label
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: 32
            minimumPixelSize: 8
            fontSizeMode: Text.Fit
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 1
            color: tile.textColor
        }
    }

    Label {
        id: name
        objectName: "tileName"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 6
        text: tile.fileName
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        color: tile.textColor
    }
}
