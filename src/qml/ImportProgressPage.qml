import QtQuick 2.0
import QtQuick.Controls 1.4

WizardPage {
    id: importProgressPage

    property string currentFileText: ""
    // Until the run's last page is pushed, the window holds a close (main.qml).
    importRunning: true

    // Without a question the keyboard rests on the progress bar, so that a screen reader has
    // something to read.
    function focusFirstControl() {
        if (overWriteWarning.visible)
            overWriteWarning.takeKeyboard()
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
        onCurrFileExists: {
            // The question names the file; a "Copying" line for it would be heard before it.
            pendingStep = ""
            overWriteWarning.visible = true
        }
        onInstallationFail: {
            tellPendingStep()
            pushWhenShown("FinishWithFailures.qml")
        }
        onWorkComplete: {
            tellPendingStep()
            pushWhenShown("AlmostFinishedPage.qml")
        }
        onNextFile: currentFileText = operationsManager.currentFile()
        onCouldNotFindVexaConfig: {
            tellPendingStep()
            pushWhenShown("AlmostFinishedPage.qml")
        }
    }

    Text {
        id: operationText
        text: currentFileText !== "Finalizing installation..." ? "Copying: " + currentFileText : "Finalizing installation..."
        color: "white"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
        Accessible.name: text
        // Once a step: the counter has moved on before the line does.
        onTextChanged: importProgressPage.tellStep(text + ", " + progressLabel.numBer + " of "
                                                   + operationsManager.totalOperations)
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
        // Described by how far the run is (Qt's bridge gives a progress bar no value of its
        // own). Under UI Automation named by the step, set by tellStep(); over AT-SPI, where the
        // steps are heard as notifications, by what it is, so that a step is not heard a second
        // time when the keyboard reaches the bar.
        Accessible.name: Qt.platform.os === "windows" ? "" : qsTr("Import progress")
    }

    // Each step is heard once, in order, from the first one, wherever the keyboard is. Qt 5 has
    // no live regions, and the two bridges differ in what a reader hears: UI Automation passes
    // the bar's new name on, and Narrator and NVDA read a new name of the control that has the
    // keyboard; AT-SPI passes the object instead of its new name or description, which Orca 43
    // cannot read, but Orca reads a notification as it appears. One notification a step: a
    // reader that reads the events late still finds each one's own text, and Orca drops an
    // event that a later one of the same object follows.
    //
    // A step is told once the controller has gone past it: when the line moves on, or the run
    // ends. A file that is already there is asked about instead, and its question names it.
    property string pendingStep: ""

    ListModel {
        id: heardSteps
    }

    Repeater {
        model: heardSteps
        delegate: Item {
            visible: false
            Accessible.role: Accessible.Notification
            Accessible.name: model.step
            Component.onCompleted: visible = true
        }
    }

    function tellStep(step) {
        // The line as the page is made, before it has a file.
        if (currentFileText === "")
            return
        tellPendingStep()
        pendingStep = step
        if (Qt.platform.os === "windows")
            progressBar.Accessible.name = step
        progressBar.Accessible.description = Math.round(progressBar.value * 100) + " %"
    }

    function tellPendingStep() {
        if (pendingStep !== "")
            notify(pendingStep)
        pendingStep = ""
    }

    function notify(words) {
        heardSteps.append({ "step": words })
    }

    // A close of the window while the run goes on (main.qml holds it), said on the page and to
    // a screen reader: each time, since each is a new request.
    function refuseClose() {
        closeRefusedText.visible = true
        notify(closeRefusedText.text)
        if (Qt.platform.os === "windows")
            progressBar.Accessible.name = closeRefusedText.text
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

    Text {
        id: closeRefusedText
        text: qsTr("The import is still running. The window closes when it has ended.")
        visible: false
        color: "white"
        wrapMode: Text.Wrap
        anchors.top: progressBar.bottom
        anchors.topMargin: 20
        anchors.left: operationText.left
        anchors.right: progressBar.right
        Accessible.name: text
    }

    ConfirmationOverlay {
        id: overWriteWarning
        property string existingFileName: importProgressPage.currentFileText
        message: existingFileName.indexOf(".PlateDefinition") !== -1
                 ? "An existing file name already exists for " + existingFileName + ", overwriting may cause any custom loading protocols to be deleted. Would you like to continue or skip?"
                 : "An existing file name already exists for " + existingFileName + ", overwrite?"
        acceptText: qsTr("Continue")
        rejectText: qsTr("Skip")
        returnFocusTo: progressBar
        onAccepted: {
            hide()
            operationsManager.duplicateFileOperation(true)
        }
        onRejected: {
            hide()
            operationsManager.duplicateFileOperation(false)
        }
    }
}
