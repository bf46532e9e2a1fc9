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

    readonly property ChoiceRequest choiceRequest: request as ChoiceRequest

    title: Texts.theme

    Repeater {
        model: dialog.choiceRequest ? dialog.choiceRequest.labels : []

        RadioDelegate {
            required property int index
            required property string modelData

            objectName: "themeMode" + index
            Layout.fillWidth: true
            text: modelData
            checked: dialog.choiceRequest !== null && index === dialog.choiceRequest.currentIndex
            onClicked: dialog.answerWith(() => dialog.choiceRequest.choose(index))
        }
    }

    actions: [
        Button {
            objectName: "cancelButton"
            flat: true
            text: Texts.cancel
            onClicked: dialog.dismiss()
        }
    ]
}
