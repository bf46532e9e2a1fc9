pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQml.Models
import Quendrel

// A list whose rows the person reorders by dragging: by the handle at each row's end, or, where
// there is no handle, after a long press anywhere on the row. The row being dragged is drawn
// raised and a marker shows the gap it would land in. A drop reports the row's index and that
// gap, counted with the row still in its place; the owner moves the row in its model at once.
Item {
    id: list

    property alias model: rows.model
    // Builds a row's content; its root item gets `rowModel`, the row's model entry.
    property Component rowContent
    property bool wide: false
    property bool dragByHandle: true
    property real sideMargin: 0
    property real verticalMargin: 0
    property real rowHeight: 64
    readonly property real pitch: rowHeight + view.spacing
    // The row being dragged, or -1.
    property int dragFrom: -1
    property int dragGap: -1

    signal reordered(int oldIndex, int gap)
    signal rowTapped(int index)

    function gapFor(top: real): int {
        return Math.max(0, Math.min(view.count, Math.round(top / pitch)))
    }

    ListView {
        id: view
        objectName: "reorderableList"
        anchors.fill: parent
        anchors.leftMargin: list.sideMargin
        anchors.rightMargin: list.sideMargin
        topMargin: list.verticalMargin
        bottomMargin: list.verticalMargin
        spacing: list.wide ? 8 : 0
        interactive: list.dragFrom < 0
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        model: DelegateModel {
            id: rows
            delegate: Item {
                id: slot
                required property var model
                required property int index
                readonly property bool lifted: card.Drag.active
                objectName: "reorderableRow"
                width: view.width
                height: list.rowHeight
                z: lifted ? 10 : 0

                function release() {
                    if (!lifted) return
                    const gap = list.gapFor(slot.y + card.y)
                    card.Drag.active = false
                    card.x = 0
                    card.y = 0
                    list.dragFrom = -1
                    list.dragGap = -1
                    list.reordered(slot.index, gap)
                }

                Rectangle {
                    id: shadow
                    objectName: "dragShadow"
                    x: card.x
                    y: card.y + card.raise / 2
                    width: card.width
                    height: card.height
                    radius: card.radius
                    color: "black"
                    opacity: card.raise / 24
                    visible: card.raise > 0
                }

                Rectangle {
                    id: card
                    objectName: "deviceCard"
                    // How far the row stands out while it is dragged, animated both ways.
                    property real raise: slot.lifted ? 8 : 0
                    Behavior on raise { NumberAnimation { duration: 150 } }
                    width: slot.width
                    height: slot.height
                    radius: list.wide ? 12 : 0
                    color: list.wide || slot.lifted ? Theme.surfaceVariant : "transparent"
                    Drag.active: false
                    Drag.hotSpot.y: height / 2

                    onYChanged: if (slot.lifted) list.dragGap = list.gapFor(slot.y + y)

                    MouseArea {
                        id: rowArea
                        objectName: "rowArea"
                        property bool held: false
                        anchors.fill: parent
                        drag.target: held ? card : null
                        drag.axis: Drag.YAxis
                        drag.minimumY: -slot.y
                        drag.maximumY: view.contentHeight - slot.y - slot.height + list.rowHeight
                        onClicked: if (!held) list.rowTapped(slot.index)
                        onPressAndHold: {
                            if (list.dragByHandle) return
                            held = true
                            list.dragFrom = slot.index
                            card.Drag.active = true
                        }
                        onReleased: {
                            held = false
                            slot.release()
                        }
                        onCanceled: {
                            held = false
                            slot.release()
                        }
                    }

                    Item {
                        id: content
                        anchors.fill: parent
                        anchors.rightMargin: list.dragByHandle ? handle.width : 0
                        Component.onCompleted: {
                            if (list.rowContent)
                                list.rowContent.createObject(content, {
                                                                 "rowModel": slot.model,
                                                                 "width": Qt.binding(() => content.width),
                                                                 "height": Qt.binding(() => content.height)
                                                             })
                        }
                    }

                    MouseArea {
                        id: handle
                        objectName: "dragHandle"
                        visible: list.dragByHandle
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.bottom: parent.bottom
                        width: 48
                        cursorShape: Qt.SizeVerCursor
                        // The list must not take a drag by the handle for a scroll.
                        preventStealing: true
                        drag.target: card
                        drag.axis: Drag.YAxis
                        drag.minimumY: -slot.y
                        drag.maximumY: view.contentHeight - slot.y - slot.height + list.rowHeight
                        drag.threshold: 4
                        drag.onActiveChanged: {
                            if (drag.active) {
                                list.dragFrom = slot.index
                                card.Drag.active = true
                            }
                        }
                        onReleased: slot.release()
                        onCanceled: slot.release()
                        Icon {
                            anchors.centerIn: parent
                            name: "drag_handle"
                            color: Theme.onSurfaceVariant
                        }
                    }
                }
            }
        }

        Rectangle {
            objectName: "dropMarker"
            parent: view.contentItem
            visible: list.dragGap >= 0
            x: 0
            y: list.dragGap * list.pitch - view.spacing / 2 - height / 2
            width: view.width
            height: 2
            color: Theme.primary
            z: 5
        }
    }
}
