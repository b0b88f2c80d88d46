import QtQuick 2.0
import Veridalis 1.0

// What the window (main.qml) asks of each page on the stack.
//
// A focus scope, so that the keyboard that the stack gives the page goes straight on to its first
// control: resting on the page, it would have a screen reader announce an unnamed pane.
FocusScope {
    // While true, the window holds a close and has the page say so through refuseClose().
    property bool importRunning: false

    // The pages' buttons stand as wide as a confirmation's (ConfirmationOverlay.qml).
    readonly property real buttonWidth: (width / 1.5) / 5

    // From the first frame of its slide in: the user sees it coming.
    InputGuard.shown: enabled

    // Called when the page comes on top of the stack: the keyboard goes to the control that the
    // page starts with, here the one that is marked with focus: true.
    function focusFirstControl() {
        forceActiveFocus()
    }

    // A close that the window holds while importRunning is true.
    function refuseClose() {
    }
}
