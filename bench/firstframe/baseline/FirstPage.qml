import QtQuick 2.0
import QtQuick.Controls 1.4

Item {
    TextField {
        id: field
        text: "C:\\Program Files (x86)"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: change.left
        anchors.margins: 10
    }

    Button {
        id: change
        text: "Change"
        anchors.verticalCenter: field.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 10
    }

    CheckBox {
        text: "Plate"
        anchors.top: field.bottom
        anchors.left: field.left
        anchors.topMargin: 10
    }

    Button {
        text: "Next"
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 10
    }
}
