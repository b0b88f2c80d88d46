import QtQuick 2.0
import QtQuick.Controls 1.4

Item {
    property string failedFile: ""

    Component.onCompleted: failedFile = operationsManager.currentFile()

    Text {
        text: qsTr("Installation Failed...")
        color: "red"
        font.pixelSize: 18
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
    }

    Text {
        text: "Installation failed to install: " + failedFile + ". Installation aborted, please try again as administrator."
        color: "white"
        wrapMode: Text.Wrap
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
    }

    Button {
        text: "Finish"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        onClicked: Qt.quit()
    }
}
