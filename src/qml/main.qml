import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import Veridalis 1.0

Window {
    visible: true
    width: 640
    height: 375
    // Smaller, the pages would hide controls that still take the keyboard. Window managers and
    // Windows keep a window at its minimum; without a window manager the window restores it.
    minimumWidth: 640
    minimumHeight: 375
    onWidthChanged: if (width < minimumWidth) width = minimumWidth
    onHeightChanged: if (height < minimumHeight) height = minimumHeight
    title: qsTr("Tessaron VEXA2 Plate Importer")

    // As an installer does, the window stays open while the import writes files or waits for an
    // answer: closed now, it would leave packages copied but not registered. The update log
    // records the request, and the page says so where the user looks and a screen reader
    // hears it: a user told nothing presses again, or ends the program by force.
    onClosing: {
        var page = stackView.currentItem
        if (page && page.importRunning) {
            close.accepted = false
            mainLogger.logIt("Close requested during the import: the window stays open until the import has ended")
            page.refuseClose()
        }
    }

    // The control that has the keyboard: the item that has it, or the control it belongs to, as
    // the field's own text input belongs to the field.
    readonly property Item focusedControl: {
        var item = activeFocusItem
        while (item && !item.activeFocusOnTab)
            item = item.parent
        return item
    }

    // A screen reader hears of the keyboard's place from a change of it; the first page takes
    // it before the window shows, and a control can take it while the window waits for the
    // folder chooser. Giving it again to the control that has it changes nothing, so whenever
    // the window becomes active the keyboard goes by the background, which has no accessible
    // object and is not heard, and comes back: a real focus change that the bridge reports.
    onActiveChanged: {
        var control = focusedControl
        if (!active || !control)
            return
        bg.forceActiveFocus()
        control.forceActiveFocus()
    }

    Rectangle {
        id: bg
        anchors.fill: parent
        color: "#222222"
    }

    // Where the run's paths lead: made once by main() before the scene, handed on to each object
    // that maps paths.
    property QtObject theRunContext

    Logger {
        id: mainLogger
    }

    CurrentInstallation {
        id: currentInstallation
        runContext: theRunContext
        onLogText: mainLogger.logIt(message)
    }

    FileOperations {
        id: operationsManager
        runContext: theRunContext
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
        // Left out of the accessibility tree, so that the pages' objects are the window's: a
        // screen reader announced the stack (whose role Qt fixes as a layered pane) as an unnamed
        // pane whenever the keyboard came into it from the window.
        Accessible.ignored: true

        // Each page is a WizardPage (WizardPage.qml), with the members that the window uses.
        //
        // Only the page on top takes focus, keys and the actions of assistive technology; the
        // one beneath is disabled also while it still slides away. A page is made enabled, so
        // that the keyboard goes from the old page straight to the new one: resting on the stack
        // in between, it would have a screen reader announce an unnamed pane.
        property Item pageOnTop: null
        onCurrentItemChanged: {
            var previous = pageOnTop
            pageOnTop = currentItem
            if (!currentItem)
                return
            currentItem.enabled = true
            currentItem.focusFirstControl()
            if (previous && previous !== currentItem)
                previous.enabled = false
        }

        // Return and Enter press the button that has the keyboard, as Space does; the keys of
        // every page come by here.
        Keys.onReturnPressed: pressFocusedButton(event)
        Keys.onEnterPressed: pressFocusedButton(event)

        function pressFocusedButton(event) {
            var item = activeFocusItem
            if (item && item.Accessible.role === Accessible.Button && showsInWindow(item))
                item.clicked()
            else
                event.accepted = false
        }

        // A button that stands partly off the window, or not at all, is one the user cannot see
        // and answers nothing.
        function showsInWindow(item) {
            if (!item.visible || !item.enabled)
                return false
            var corner = item.mapToItem(bg, 0, 0)
            return corner.x >= 0 && corner.y >= 0 && corner.x + item.width <= bg.width
                    && corner.y + item.height <= bg.height
        }
    }

    // Where the keyboard is: a ring around the control that has it, dark against the light
    // control and light against the dark page behind it, whatever the control's style shows. As
    // in Windows' own dialogs, it shows once the user moves or answers with the keyboard, and goes
    // with the next click or tap.
    Rectangle {
        id: focusRing
        property Item control: focusedControl
        parent: control ? control : bg
        visible: control !== null && InputGuard.keyboardNavigating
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
