import QtQuick
import QtQuick.Controls.Material
import "../common"

// One tab's page. Its contents belong to the tab itself.
Item {
    property string title
    property string iconName
    objectName: "tabPage"

    Column {
        anchors.centerIn: parent
        spacing: 12
        opacity: 0.6
        Icon { anchors.horizontalCenter: parent.horizontalCenter; name: iconName; size: 64; color: theme.onSurfaceVariant }
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: title; textFormat: Text.PlainText; font.pixelSize: 20 }
    }
}
