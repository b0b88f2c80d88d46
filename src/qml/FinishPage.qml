import QtQuick 2.0
import QtQuick.Controls 1.4

Item {
    Text {
        text: qsTr("Installation Complete!")
        color: "white"
        font.pixelSize: 18
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
    }

    Button {
        text: "Finish"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        onClicked: Qt.quit()
    }
}
