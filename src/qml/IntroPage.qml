import QtQuick 2.0
import QtQuick.Controls 1.4
import QtQuick.Dialogs 1.2

Item {
    id: root

    // The folder chooser is made on the first "Change". Where the platform offers no native
    // dialog, Qt's own QML one is some forty components that would otherwise delay the first frame.
    Loader {
        id: fileDialogLoader
        active: false
        sourceComponent: FileDialog {
            id: fileDialog
            title: "Please choose Vexa installation directory"
            selectFolder: true
            folder: shortcuts.home
            visible: false
            onAccepted: {
                installationPathTextField.text = currentInstallation.windowsPahtify(fileDialog.fileUrl)
                fileDialog.visible = false
                pathChangeWarning.visible = true
            }
        }
    }

    Text {
        id: line1Text
        text: qsTr("Importer tool will copy new plate files & user guide into the default Tessaron software folder. Importer updates software library with our most recently launched plate files.")
        color: "white"
        font.pixelSize: 14
        wrapMode: Text.Wrap
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
    }

    Text {
        id: installationPathLabel
        text: qsTr("Installation Path:")
        color: "white"
        anchors.top: line1Text.bottom
        anchors.topMargin: 20
        anchors.left: installationPathTextField.left
    }

    TextField {
        id: installationPathTextField
        text: currentInstallation.currentInstallationPath
        readOnly: true
        anchors.top: installationPathLabel.bottom
        anchors.left: parent.left
        anchors.right: changeInstallationPathButton.left
        anchors.margins: 10
    }

    Text {
        id: warningLabel
        text: qsTr("Changing folder location may prevent files from properly updating")
        color: "indianred"
        anchors.top: installationPathTextField.bottom
        anchors.topMargin: 5
        anchors.left: installationPathTextField.left
    }

    Button {
        id: changeInstallationPathButton
        text: qsTr("Change")
        width: (parent.width / 1.5) / 5
        height: installationPathTextField.height
        anchors.verticalCenter: installationPathTextField.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 10
        onClicked: {
            fileDialogLoader.active = true
            fileDialogLoader.item.visible = true
        }
    }

    Button {
        id: nextButton
        text: "Next"
        width: (parent.width / 1.5) / 5
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 10
        onClicked: stackView.push("ImportSelectionPage.qml")
    }

    Rectangle {
        id: pathChangeWarning
        visible: false
        color: Qt.rgba(0, 0, 0, 0.5)
        onVisibleChanged: {
            if (visible) {
                width = root.width
                height = root.height
            } else {
                width = 0
                height = 0
            }
        }

        Rectangle {
            id: dialogBox
            color: "#3d3d3d"
            anchors.centerIn: parent
            width: parent.width / 1.5
            height: parent.height / 1.5

            Text {
                id: errorText
                text: "Changing folder location may prevent files from properly updating. Would you like to continue or revert back to default location?"
                color: "white"
                font.pixelSize: 12
                width: parent.width
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                anchors.top: parent.top
                anchors.topMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
            }
        }

        Button {
            id: acceptButton
            text: qsTr("Continue")
            width: dialogBox.width / 5
            anchors.right: dialogBox.right
            anchors.bottom: dialogBox.bottom
            anchors.margins: 15
            onClicked: {
                currentInstallation.setCurrentInstallationPath(currentInstallation.windowsPahtify(installationPathTextField.text))
                pathChangeWarning.visible = false
            }
        }

        Button {
            id: revertButton
            text: qsTr("Revert")
            width: dialogBox.width / 5
            anchors.right: acceptButton.left
            anchors.bottom: dialogBox.bottom
            anchors.margins: 15
            onClicked: {
                installationPathTextField.text = currentInstallation.defaultPath()
                currentInstallation.setCurrentInstallationPath(currentInstallation.windowsPahtify(currentInstallation.defaultPath()))
                pathChangeWarning.visible = false
            }
        }
    }
}
