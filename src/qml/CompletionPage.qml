import QtQuick 2.0
import QtQuick.Controls 1.4

// How the run ended: a title in its colour, what the user does now where the page has something
// to say, and the button that ends the program.
WizardPage {
    property alias title: titleText.text
    property alias titleColor: titleText.color
    property string message: ""

    function focusFirstControl() {
        finishButton.forceActiveFocus()
    }

    Text {
        id: titleText
        color: "white"
        font.pixelSize: 18
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
        Accessible.name: text
    }

    // Made only where there is something to say: an empty text would stand in a screen reader's
    // view of the page all the same. The delegate stands among the page's own children, where
    // the repeater is.
    Repeater {
        model: message !== "" ? 1 : 0
        delegate: Text {
            id: bodyText
            text: message
            color: "white"
            wrapMode: Text.Wrap
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 20
            anchors.right: parent.right
            Accessible.name: text
        }
    }

    Button {
        id: finishButton
        text: "Finish"
        focus: true
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        onClicked: Qt.quit()
        // The page's only control, and the last one: it takes the keyboard when the page opens,
        // and tells a screen reader how the import ended.
        Accessible.description: message !== "" ? titleText.text + " " + message : titleText.text
    }
}
