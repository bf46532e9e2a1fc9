import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The sheet at the bottom while files are selected: how many, select all, and save, share or
// delete them. The tab above stays usable; dragging the sheet down ends the selection.
Rectangle {
    id: sheet
    objectName: "selectionSheet"

    height: content.implicitHeight + 24
    radius: 16
    // The inverse of the page, as snack bars are: it stands out in both themes, and the accent
    // of its link keeps to the contrast of body text on it.
    color: Theme.inverseSurface

    // Down by as far as the hand moved it; let go past a third of its height and it closes.
    property real dragOffset: 0
    transform: Translate { y: sheet.dragOffset }

    DragHandler {
        id: drag
        target: null
        yAxis.enabled: true
        xAxis.enabled: false
        onActiveChanged: {
            if (!active) {
                if (sheet.dragOffset > sheet.height / 3)
                    Inbox.exitSelectionMode()
                sheet.dragOffset = 0
            }
        }
        onTranslationChanged: sheet.dragOffset = Math.max(0, drag.translation.y)
    }

    ColumnLayout {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            width: 32
            height: 4
            radius: 2
            color: Theme.inverseOnSurface
            opacity: 0.5
        }

        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                id: closeButton
                objectName: "closeSelectionButton"
                contentItem: Icon { name: "close"; color: Theme.inverseOnSurface }
                AppToolTip { text: Texts.cancel; visible: closeButton.hovered }
                onClicked: Inbox.exitSelectionMode()
            }
            Row {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "selectionTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: Inbox.selectionTitle + "  "
                    textFormat: Text.PlainText
                    color: Theme.inverseOnSurface
                }
                Label {
                    objectName: "selectAllLink"
                    anchors.verticalCenter: parent.verticalCenter
                    text: Texts.selectAll
                    textFormat: Text.PlainText
                    font.underline: true
                    color: Theme.inversePrimary
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: Inbox.selectAllEntries()
                    }
                }
            }
        }

        Flickable {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: Math.min(buttons.implicitWidth, content.width)
            Layout.preferredHeight: buttons.implicitHeight
            contentWidth: buttons.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: buttons
                spacing: 8
                SheetButton {
                    objectName: "saveSelectionButton"
                    iconName: "save"
                    text: Texts.save
                    onClicked: Inbox.saveSelection()
                }
                SheetButton {
                    id: shareButton
                    objectName: "shareSelectionButton"
                    iconName: "share"
                    text: Texts.share
                    onClicked: Inbox.shareSelection(shareButton.mapToItem(null, 0, 0, shareButton.width,
                                                                          shareButton.height))
                }
                SheetButton {
                    objectName: "deleteSelectionButton"
                    iconName: "delete_outline"
                    text: Texts.deleteLabel
                    onClicked: Inbox.deleteSelection()
                }
            }
        }
    }

    component SheetButton: ToolButton {
        id: sheetButton
        property string iconName
        contentItem: Column {
            spacing: 2
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: sheetButton.iconName
                color: Theme.inverseOnSurface
            }
            Label {
                anchors.horizontalCenter: parent.horizontalCenter
                text: sheetButton.text
                textFormat: Text.PlainText
                color: Theme.inverseOnSurface
                font.pixelSize: 12
            }
        }
    }
}
