import QtQuick
import Quendrel

// The mark of a file not opened yet; it fades in and out and takes no presses.
Rectangle {
    objectName: "unreadDot"
    property bool unread: false
    width: 8
    height: 8
    radius: 4
    color: Theme.primary
    opacity: unread ? 1 : 0
    Behavior on opacity {
        NumberAnimation { duration: 500 }
    }
}
