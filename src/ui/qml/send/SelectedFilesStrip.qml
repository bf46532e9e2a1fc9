pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Quendrel

// The header with the count and size of the selection, over the cards of the selected files in
// one row that scrolls sideways.
Item {
    id: strip

    // The height of the files area, which every size of the strip follows.
    property real areaHeight: height
    readonly property real cardHeight: SendTabModel.stripCardHeight(areaHeight)
    readonly property real slotWidth: SendTabModel.stripSlotWidth(areaHeight)

    Column {
        anchors.centerIn: parent
        width: parent.width

        Label {
            objectName: "filesHeader"
            width: parent.width
            height: 55
            text: SendTabModel.headerText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        Item {
            width: parent.width
            height: list.height

            ListView {
                id: list
                objectName: "filesList"
                width: parent.width
                height: SendTabModel.stripListHeight(strip.areaHeight)
                orientation: ListView.Horizontal
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: SendTabModel.files

                delegate: Item {
                    id: slot
                    objectName: "fileSlot"
                    required property int index
                    required property string name
                    required property string sizeText
                    required property string tooltip
                    required property string label
                    required property bool showsPreview
                    required property string previewSource
                    width: strip.slotWidth
                    height: list.height

                    FileCard {
                        objectName: "fileCard"
                        anchors.fill: parent
                        anchors.margins: 6
                        tooltip: slot.tooltip
                        cardHeight: strip.cardHeight
                        onTapped: SendTabModel.openFile(slot.index)

                        FileTile {
                            anchors.fill: parent
                            fileName: slot.name
                            infoText: slot.sizeText
                            showsPreview: slot.showsPreview
                            previewSource: slot.previewSource
                            previewWidth: SendTabModel.previewWidth
                            label: slot.label
                            desktop: SendTabModel.desktop
                        }
                    }

                    ToolButton {
                        id: removeButton
                        objectName: "removeFileButton"
                        anchors.top: parent.top
                        anchors.right: parent.right
                        width: SendTabModel.removeButtonSize
                        height: SendTabModel.removeButtonSize
                        padding: 0
                        topInset: 0
                        bottomInset: 0
                        leftInset: 0
                        rightInset: 0
                        contentItem: Icon {
                            name: "cancel"
                            size: 20
                            color: Theme.onSurfaceVariant
                        }
                        AppToolTip {
                            text: Texts.removeFile
                            visible: removeButton.hovered
                        }
                        onClicked: SendTabModel.removeFile(slot.index)
                    }
                }
            }

            // The wheel moves the row sideways, at once and never past either end.
            MouseArea {
                objectName: "filesWheelArea"
                anchors.fill: list
                acceptedButtons: Qt.NoButton
                onWheel: wheel => {
                    const minimum = list.originX;
                    const maximum = list.originX + Math.max(0, list.contentWidth - list.width);
                    if (!SendTabModel.wheelScrolls(minimum, maximum)) {
                        wheel.accepted = false;
                        return;
                    }
                    const delta = wheel.pixelDelta.y !== 0 ? -wheel.pixelDelta.y : -wheel.angleDelta.y;
                    list.contentX = SendTabModel.wheelOffset(list.contentX, delta, minimum, maximum);
                }
            }
        }
    }
}
