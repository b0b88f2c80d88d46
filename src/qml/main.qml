import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import Veridalis 1.0

Window {
    visible: true
    width: 640
    height: 375
    title: qsTr("Tessaron VEXA2 Plate Importer")

    Rectangle {
        id: bg
        anchors.fill: parent
        color: "#222222"
    }

    Logger {
        id: mainLogger
    }

    CurrentInstallation {
        id: currentInstallation
        onLogText: mainLogger.logIt(message)
    }

    FileOperations {
        id: operationsManager
        onLogText: mainLogger.logIt(message)
    }

    Image {
        id: korvaLogo
        source: "qrc:/assets/images/KORVALOGO.png"
        anchors.top: parent.top
        anchors.topMargin: 40
        anchors.left: parent.left
        anchors.leftMargin: 20
        width: parent.width / 6
        fillMode: Image.PreserveAspectFit
        Accessible.role: Accessible.Graphic
        Accessible.name: "KORVA"
    }

    Text {
        id: appTitleText
        text: qsTr("Tessaron<sup>®</sup> Plate Definition Update")
        textFormat: Text.RichText
        color: "#A5B522"
        font.pixelSize: 26
        height: korvaLogo.height
        verticalAlignment: Qt.AlignVCenter
        anchors.left: korvaLogo.right
        anchors.leftMargin: 20
        anchors.verticalCenter: korvaLogo.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 20
        Accessible.role: Accessible.StaticText
        // Without the markup that raises the registered sign
        Accessible.name: text.replace(/<[^>]*>/g, "")
    }

    Text {
        id: updateText
        text: qsTr("Last Updated on 26-07-2020")
        color: "#A5B522"
        anchors.top: appTitleText.bottom
        anchors.left: appTitleText.left
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    StackView {
        id: stackView
        initialItem: "IntroPage.qml"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.top: updateText.bottom
        anchors.margins: 15
    }
}
