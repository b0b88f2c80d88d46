import QtQuick 2.0
import QtQuick.Controls 1.4
import Veridalis 1.0

// A focus scope, so that the keyboard that the stack gives the page goes straight on to its first
// control: resting on the page, it would have a screen reader announce an unnamed pane.
FocusScope {
    Text {
        id: titleText
        text: qsTr("Installation Complete!")
        color: "white"
        font.pixelSize: 18
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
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
        Accessible.description: titleText.text
    }
}
