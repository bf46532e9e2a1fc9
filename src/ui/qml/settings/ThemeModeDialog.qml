pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Quendrel

// The choice of the system's, the light or the dark theme: closes with the index of the row
// picked, or none by Cancel or dismissal.
AppDialog {
    id: dialog

    property var labels: []
    property int currentIndex: 0
    property string cancelLabel

    Repeater {
        model: dialog.labels

        RadioDelegate {
            required property int index
            required property string modelData

            objectName: "themeMode" + index
            Layout.fillWidth: true
            text: modelData
            checked: index === dialog.currentIndex
            onClicked: dialog.answer(index)
        }
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: dialog.cancelLabel
            onClicked: dialog.dismiss()
        }
    ]
}
