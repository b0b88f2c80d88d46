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
        // Without the markup that raises the registered sign
        Accessible.name: text.replace(/<[^>]*>/g, "")
    }

    Text {
        id: updateText
        text: qsTr("Last Updated on 26-07-2020")
        color: "#A5B522"
        anchors.top: appTitleText.bottom
        anchors.left: appTitleText.left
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

        // Return and Enter press the button that has the keyboard, as Space does; the keys of
        // every page come by here.
        Keys.onReturnPressed: pressFocusedButton(event)
        Keys.onEnterPressed: pressFocusedButton(event)

        function pressFocusedButton(event) {
            var item = activeFocusItem
            if (item && item.Accessible.role === Accessible.Button)
                item.clicked()
            else
                event.accepted = false
        }
    }

    // Where the keyboard is: a ring around the control that has it, dark against the light
    // control and light against the dark page behind it, whatever the control's style shows.
    Rectangle {
        id: focusRing
        property Item control: {
            var item = activeFocusItem
            while (item && !item.activeFocusOnTab)
                item = item.parent
            return item
        }
        parent: control ? control : bg
        visible: control !== null
        anchors.fill: parent
        anchors.margins: -4
        z: 1
        color: "transparent"
        border.width: 2
        border.color: "#ffd23f"

        Rectangle {
            anchors.fill: parent
            anchors.margins: 2
            color: "transparent"
            border.width: 2
            border.color: "black"
        }
    }
}
