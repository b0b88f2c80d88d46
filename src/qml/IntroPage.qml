import QtQuick 2.0
import QtQuick.Controls 1.4

WizardPage {
    id: root

    function focusFirstControl() {
        if (pathChangeWarning.visible)
            pathChangeWarning.takeKeyboard()
        else
            installationPathTextField.forceActiveFocus()
    }

    // The folder chooser is made on the first "Change". Where the platform offers no native
    // dialog, Qt's own QML one is some forty components that would otherwise delay the first frame.
    Loader {
        id: fileDialogLoader
        active: false
        source: "FolderChooser.qml"
        onLoaded: {
            item.accepted.connect(function() {
                installationPathTextField.text = currentInstallation.windowsPahtify(item.fileUrl)
                item.visible = false
                pathChangeWarning.visible = true
            })
            // Closed without a choice (its own button, Escape, the window's close): the
            // keyboard goes back to where the user left it, not to the field.
            item.rejected.connect(function() {
                changeInstallationPathButton.forceActiveFocus()
            })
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
        Accessible.name: text
    }

    Text {
        id: installationPathLabel
        text: qsTr("Installation Path:")
        color: "white"
        anchors.top: line1Text.bottom
        anchors.topMargin: 20
        anchors.left: installationPathTextField.left
        Accessible.name: text
    }

    TextField {
        id: installationPathTextField
        text: currentInstallation.currentInstallationPath
        readOnly: true
        focus: true
        anchors.top: installationPathLabel.bottom
        anchors.left: parent.left
        anchors.right: changeInstallationPathButton.left
        anchors.margins: 10
        Accessible.name: installationPathLabel.text
        // Screen readers read a read-only field's text only letter by letter.
        Accessible.description: text + ", " + warningLabel.text
    }

    Text {
        id: warningLabel
        text: qsTr("Changing folder location may prevent files from properly updating")
        color: "indianred"
        anchors.top: installationPathTextField.bottom
        anchors.topMargin: 5
        anchors.left: installationPathTextField.left
        Accessible.name: text
    }

    Button {
        id: changeInstallationPathButton
        text: qsTr("Change")
        width: buttonWidth
        height: installationPathTextField.height
        anchors.verticalCenter: installationPathTextField.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 10
        // Described by the folder, which a screen reader then hears as the keyboard comes back
        // here after "Continue" or "Revert".
        Accessible.description: installationPathTextField.text
        // Once the press has been answered: a screen reader's "Press" waits for its answer, and
        // GTK's chooser, as it is made, speaks to the same accessibility bus.
        onClicked: Qt.callLater(function() {
            fileDialogLoader.active = true
            fileDialogLoader.item.visible = true
        })
    }

    Button {
        id: nextButton
        text: "Next"
        width: buttonWidth
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 10
        onClicked: stackView.push("ImportSelectionPage.qml")
    }

    ConfirmationOverlay {
        id: pathChangeWarning
        message: "Changing folder location may prevent files from properly updating. Would you like to continue or revert back to default location?"
        acceptText: qsTr("Continue")
        rejectText: qsTr("Revert")
        returnFocusTo: changeInstallationPathButton
        // A screen reader reads the question as the alert that "Continue" lies in, then the
        // button: described by the folder that it keeps.
        acceptDescription: installationPathTextField.text
        onAccepted: {
            currentInstallation.setCurrentInstallationPath(currentInstallation.windowsPahtify(installationPathTextField.text))
            hide()
        }
        onRejected: {
            installationPathTextField.text = currentInstallation.defaultPath()
            currentInstallation.setCurrentInstallationPath(currentInstallation.windowsPahtify(currentInstallation.defaultPath()))
            hide()
        }
    }
}
