import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.2

Window {
    visible: true
    width: 640
    height: 375
    title: "Baseline"

    StackView {
        anchors.fill: parent
        initialItem: "FirstPage.qml"
    }
}
