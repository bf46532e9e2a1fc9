import QtQuick
import QtQuick.Controls.Material

ApplicationWindow {
    id: window
    width: 620
    height: 860
    visible: false
    title: "Quendrel"
}
