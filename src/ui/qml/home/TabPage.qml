import QtQuick
import QtQuick.Controls.Material
import Quendrel

// One tab's page. Its contents belong to the tab itself.
Item {
    id: tabPage
    property string title
    property string iconName
    objectName: "tabPage"

    Column {
        anchors.centerIn: parent
        spacing: 12
        opacity: 0.6
        Icon { anchors.horizontalCenter: parent.horizontalCenter; name: tabPage.iconName; size: 64; color: Theme.onSurfaceVariant }
        Label { anchors.horizontalCenter: parent.horizontalCenter; text: tabPage.title; textFormat: Text.PlainText; font.pixelSize: 20 }
    }
}
