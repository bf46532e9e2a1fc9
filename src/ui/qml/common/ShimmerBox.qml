import QtQuick

// A band of light sweeping over the child while `enabled` (the scanning
// placeholder): it crosses in the first 60 % of each 3 s run.
Item {
    id: box
    property bool shimmering: false
    property color shimmerColor: "white"
    property real shimmerOpacity: 0.3
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item { id: holder; anchors.fill: parent }

    Loader {
        anchors.fill: parent
        active: box.shimmering  // no animation at all while off
        sourceComponent: Item {
            id: band
            clip: true
            property real progress
            // Qt 6.4's linter does not follow ids into a Loader's inline component, which is
            // always built in this file's context.
            // qmllint disable unqualified
            readonly property color faint: Qt.rgba(box.shimmerColor.r, box.shimmerColor.g, box.shimmerColor.b, 0.05)
            readonly property color peak: Qt.rgba(box.shimmerColor.r, box.shimmerColor.g, box.shimmerColor.b, box.shimmerOpacity)
            // qmllint enable unqualified
            SequentialAnimation on progress {
                loops: Animation.Infinite
                NumberAnimation { from: 0; to: 1; duration: 1800 }
                PauseAnimation { duration: 1200 }
            }
            Rectangle {
                x: -0.5 * band.width
                y: band.width < band.height ? 0 : -0.5 * band.height
                width: 2 * band.width
                height: band.width < band.height ? 1.5 * band.height : 2 * band.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "transparent" }
                    GradientStop { position: band.progress; color: band.faint }
                    GradientStop { position: Math.min(1, band.progress + 0.2); color: band.peak }
                    GradientStop { position: Math.min(1, band.progress + 0.4); color: band.faint }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
        }
    }
}
