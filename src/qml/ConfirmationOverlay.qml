import QtQuick 2.0
import QtQuick.Controls 1.4
import Veridalis 1.0

// A question over the page it is declared in: a dimming overlay with a box, the question and two
// buttons, hidden at first. The page says what the answers do, and hides the overlay with hide()
// at the point of its own choosing.
//
// The controls beneath stay enabled, since the mouse reaches them through the overlay; the
// keyboard stays on the overlay's own buttons.
Rectangle {
    id: overlay

    property alias message: errorText.text
    property alias acceptText: acceptButton.text
    property alias rejectText: revertButton.text
    property string acceptDescription: ""
    // Where the keyboard goes when the question is answered: the control that led to it.
    property Item returnFocusTo: null

    signal accepted()
    signal rejected()

    // Shown, it takes the keyboard; answered, it gives it back before it goes, so that the
    // keyboard never rests on the stack.
    function hide() {
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus()
        visible = false
    }
    function takeKeyboard() {
        acceptButton.forceActiveFocus()
    }

    visible: false
    color: Qt.rgba(0, 0, 0, 0.5)
    // Bound, not assigned once: the window can be maximised, restored or resized while the
    // question shows, and a box of the old size would stand partly off the window, or dim only
    // part of the page, with its buttons still taking keys.
    width: visible ? parent.width : 0
    height: visible ? parent.height : 0
    enabled: visible
    InputGuard.shown: visible
    onEnabledChanged: if (enabled) takeKeyboard()
    Keys.onEscapePressed: revertButton.clicked()
    Accessible.role: Accessible.AlertMessage
    Accessible.name: errorText.text

    Rectangle {
        id: dialogBox
        color: "#3d3d3d"
        anchors.centerIn: parent
        width: parent.width / 1.5
        height: parent.height / 1.5

        Text {
            id: errorText
            color: "white"
            font.pixelSize: 12
            width: dialogBox.width
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            anchors.top: dialogBox.top
            anchors.topMargin: 20
            anchors.horizontalCenter: dialogBox.horizontalCenter
        }
    }

    Button {
        id: revertButton
        width: dialogBox.width / 5
        anchors.right: acceptButton.left
        anchors.bottom: dialogBox.bottom
        anchors.margins: 15
        onClicked: overlay.rejected()
        KeyNavigation.tab: acceptButton
        KeyNavigation.backtab: acceptButton
    }

    Button {
        id: acceptButton
        width: dialogBox.width / 5
        anchors.right: dialogBox.right
        anchors.bottom: dialogBox.bottom
        anchors.margins: 15
        onClicked: overlay.accepted()
        KeyNavigation.tab: revertButton
        KeyNavigation.backtab: revertButton
        Accessible.description: overlay.acceptDescription
    }
}
