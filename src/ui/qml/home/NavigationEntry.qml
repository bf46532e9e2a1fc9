import QtQuick
import QtQuick.Controls.Material
import Quendrel

// One destination of the navigation list: its icon and label, highlighted while its tab is
// shown; the Inbox carries the unread badge while another tab is shown.
ItemDelegate {
    id: entry
    // The tab index, or 3 settings, 4 about, 5 the server error.
    property int destination
    property string iconName
    property string label
    property bool error: false

    objectName: "destination" + destination
    highlighted: destination === Home.currentTab

    contentItem: Row {
        spacing: 16
        CountBadge {
            text: entry.destination === 0 && !entry.highlighted ? Home.unreadBadge : ""
            Icon { name: entry.iconName; color: entry.error ? Theme.error : Theme.onSurface }
        }
        Label {
            text: entry.label
            textFormat: Text.PlainText
            color: entry.error ? Theme.error : Theme.onSurface
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
