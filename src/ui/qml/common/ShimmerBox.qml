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
            property real progress: 0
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
                    GradientStop { position: band.progress; color: Qt.rgba(box.shimmerColor.r, box.shimmerColor.g, box.shimmerColor.b, 0.05) }
                    GradientStop { position: Math.min(1, band.progress + 0.2); color: Qt.rgba(box.shimmerColor.r, box.shimmerColor.g, box.shimmerColor.b, box.shimmerOpacity) }
                    GradientStop { position: Math.min(1, band.progress + 0.4); color: Qt.rgba(box.shimmerColor.r, box.shimmerColor.g, box.shimmerColor.b, 0.05) }
                    GradientStop { position: 1; color: "transparent" }
                }
            }
        }
    }
}
