import QtQuick

// The app icon in a centred box, the file picked for the screen's pixel ratio.
Item {
    property real size: 256
    implicitWidth: size
    implicitHeight: size
    Image {
        anchors.centerIn: parent
        width: size
        height: size
        fillMode: Image.PreserveAspectFit
        source: appShell.appIconSource(Screen.devicePixelRatio)
        smooth: true
        mipmap: true
    }
}
