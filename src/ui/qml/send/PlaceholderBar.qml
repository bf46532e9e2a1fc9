import QtQuick
import Quendrel

// A blank rounded bar as wide as its sample text would be.
Rectangle {
    id: bar
    property color background: Theme.surfaceVariant
    property color textColor: "transparent"
    property string text
    property real fontSize: 14

    implicitWidth: sample.implicitWidth
    implicitHeight: sample.implicitHeight
    radius: 4
    color: background

    Text {
        id: sample
        text: bar.text
        color: bar.textColor
        font.pixelSize: bar.fontSize
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        width: Math.min(implicitWidth, bar.width)
    }
}
