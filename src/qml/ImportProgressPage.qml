import QtQuick 2.0
import QtQuick.Controls 1.4
import Veridalis 1.0

// A focus scope, so that the keyboard that the stack gives the page goes straight on to its first
// control: resting on the page, it would have a screen reader announce an unnamed pane.
FocusScope {
    id: importProgressPage

    property string currentFileText: ""
    // Until the run's last page is pushed, the window holds a close (main.qml).
    property bool importRunning: true

    // From the first frame of its slide in: the user sees it coming.
    InputGuard.shown: enabled

    // Without a question the keyboard rests on the progress bar, so that a screen reader has
    // something to read.
    function focusFirstControl() {
        if (overWriteWarning.visible)
            acceptButton.forceActiveFocus()
        else
            progressBar.forceActiveFocus()
    }

    // The run can end inside Component.onCompleted below, that is while StackView is still pushing
    // this page, and StackView refuses a push in the middle of another one. The completion page
    // then follows as soon as this page's own push has finished.
    function pushWhenShown(fileName) {
        importRunning = false
        if (stackView.currentItem === importProgressPage)
            stackView.push(fileName)
        else
            Qt.callLater(function() { stackView.push(fileName) })
    }

    Component.onCompleted: {
        currentFileText = operationsManager.currentFile()
        operationsManager.upgradeFiles()
        operationsManager.beginNextFileCopy()
    }

    Connections {
        id: someConnections
        target: operationsManager
        onCurrFileExists: overWriteWarning.visible = true
        onInstallationFail: pushWhenShown("FinishWithFailures.qml")
        onWorkComplete: pushWhenShown("AlmostFinishedPage.qml")
        onNextFile: currentFileText = operationsManager.currentFile()
        onCouldNotFindVexaConfig: pushWhenShown("AlmostFinishedPage.qml")
    }

    Text {
        id: operationText
        text: currentFileText !== "Finalizing installation..." ? "Copying: " + currentFileText : "Finalizing installation..."
        color: "white"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
        Accessible.name: text
        // Once a file: the counter has moved on before the line does.
        onTextChanged: progressBar.Accessible.description = text + ", " + progressLabel.numBer
                       + " of " + operationsManager.totalOperations
    }

    ProgressBar {
        id: progressBar
        value: operationsManager.progress
        anchors.left: operationText.left
        anchors.top: operationText.bottom
        anchors.topMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 20
        activeFocusOnTab: true
        focus: true
        // Qt's accessibility bridge gives a progress bar no value, so its name says how far the
        // run is. Qt 5 has no live regions: the description, which a screen reader reads as it
        // changes while the bar has the keyboard, says what the run does (operationText).
        Accessible.name: Math.round(value * 100) + " %"
    }

    Text {
        id: progressLabel
        property int numBer: operationsManager.currentOperation + 1
        text: numBer + " / " + operationsManager.totalOperations
        color: "white"
        anchors.bottom: progressBar.top
        anchors.bottomMargin: 10
        anchors.right: progressBar.right
        Accessible.name: text
    }

    Rectangle {
        id: overWriteWarning
        property string existingFileName: importProgressPage.currentFileText
        visible: false
        color: Qt.rgba(0, 0, 0, 0.5)
        onVisibleChanged: {
            if (visible) {
                width = importProgressPage.width
                height = importProgressPage.height
            } else {
                width = 0
                height = 0
            }
        }
        enabled: visible
        InputGuard.shown: visible
        // Shown, the prompt takes the keyboard; answered, it gives it back before it goes, so
        // that the keyboard never rests on the stack.
        onEnabledChanged: if (enabled && importProgressPage.enabled) acceptButton.forceActiveFocus()
        function hide() {
            progressBar.forceActiveFocus()
            visible = false
        }
        Keys.onEscapePressed: revertButton.clicked()
        Accessible.role: Accessible.AlertMessage
        Accessible.name: errorText.text

        Rectangle {
            id: dialogBox
            color: "#3d3d3d"
            anchors.centerIn: parent
            width: parent.width / 1.5
            height: parent.height / 1.5
        }

        Text {
            id: errorText
            text: overWriteWarning.existingFileName.indexOf(".PlateDefinition") !== -1
                  ? "An existing file name already exists for " + overWriteWarning.existingFileName + ", overwriting may cause any custom loading protocols to be deleted. Would you like to continue or skip?"
                  : "An existing file name already exists for " + overWriteWarning.existingFileName + ", overwrite?"
            color: "white"
            font.pixelSize: 12
            width: dialogBox.width
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            anchors.top: dialogBox.top
            anchors.topMargin: 20
            anchors.horizontalCenter: dialogBox.horizontalCenter
        }

        Button {
            id: revertButton
            text: qsTr("Skip")
            width: dialogBox.width / 5
            anchors.right: acceptButton.left
            anchors.bottom: dialogBox.bottom
            anchors.margins: 15
            onClicked: {
                overWriteWarning.hide()
                operationsManager.duplicateFileOperation(false)
            }
            KeyNavigation.tab: acceptButton
            KeyNavigation.backtab: acceptButton
        }

        Button {
            id: acceptButton
            text: qsTr("Continue")
            width: dialogBox.width / 5
            anchors.right: dialogBox.right
            anchors.bottom: dialogBox.bottom
            anchors.margins: 15
            onClicked: {
                overWriteWarning.hide()
                operationsManager.duplicateFileOperation(true)
            }
            KeyNavigation.tab: revertButton
            KeyNavigation.backtab: revertButton
        }
    }
}
