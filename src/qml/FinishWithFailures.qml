import QtQuick 2.0
import QtQuick.Controls 1.4
import Veridalis 1.0

// A focus scope, so that the keyboard that the stack gives the page goes straight on to its first
// control: resting on the page, it would have a screen reader announce an unnamed pane.
FocusScope {
    property string failedFile: ""

    Component.onCompleted: failedFile = operationsManager.currentFile()

    Text {
        id: titleText
        text: qsTr("Installation Failed...")
        color: "red"
        font.pixelSize: 18
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
        Accessible.name: text
    }

    Text {
        id: bodyText
        // On Linux the folders belong to whoever owns the Wine prefix, and a start as root
        // would lock the target software out of its own files: no administrator can help there.
        text: "Installation failed to install: " + failedFile + ". Installation aborted, "
              + (Qt.platform.os === "windows" ? "please try again as administrator."
                                              : "please check that you own the Wine prefix and try again.")
        color: "white"
        wrapMode: Text.Wrap
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
        Accessible.name: text
    }

    Button {
        text: "Finish"
        focus: true
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        onClicked: Qt.quit()
        // The page's only control, and the last one: it takes the keyboard when the page opens,
        // and tells a screen reader how the import ended.
        InputGuard.shown: enabled
        Accessible.description: titleText.text + " " + bodyText.text
    }
}
