import QtQuick
import Quendrel

// The tile of one listed device; a tap sends the selection to it (or asks to pair first).
DeviceTile {
    id: target
    required ip
    required modelText
    required iconName
    required hasProgress
    required progress
    required property string title

    objectName: "sendTargetTile"
    titleText: title
    onTapped: Receivers.send(ip)
}
