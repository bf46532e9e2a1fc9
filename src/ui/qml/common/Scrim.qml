import QtQuick
import Quendrel

// What modal popups lay over the window: a dark translucent scrim in both brightnesses, where
// the style's own dim turns light grey on dark surfaces.
Rectangle {
    objectName: "scrim"
    color: Theme.scrim
    Behavior on opacity {
        NumberAnimation {
            duration: 150
        }
    }
}
