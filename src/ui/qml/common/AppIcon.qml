import QtQuick
import Quendrel

// The app icon in a centred box, the file picked for the screen's pixel ratio, read from the
// image cache.
Item {
    id: box
    property real size: 256
    implicitWidth: size
    implicitHeight: size
    Image {
        anchors.centerIn: parent
        width: box.size
        height: box.size
        fillMode: Image.PreserveAspectFit
        source: AppShell.cachedAppIconSource(Screen.devicePixelRatio)
        smooth: true
        mipmap: true
    }
}
