import QtQuick
import Quendrel

// A transfer's progress: a rounded bar, 10 high, in the primary colour.
Rectangle {
    id: bar
    property real value: 0  // 0 to 1
    implicitHeight: 10
    radius: height / 2
    color: Theme.surfaceVariant
    Rectangle {
        objectName: "progressFill"
        height: parent.height
        width: parent.width * Math.max(0, Math.min(1, bar.value))
        radius: parent.radius
        color: Theme.primary
    }
}
