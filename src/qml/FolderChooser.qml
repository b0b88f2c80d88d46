import QtQuick 2.0
import QtQuick.Dialogs 1.2

// The introduction page's folder chooser, a document of its own so that the Dialogs module and
// the plugins it brings (Dialogs, its private part, Qt.labs' folder model and settings) load only
// on the first "Change", not before the first frame.
FileDialog {
    title: "Please choose Vexa installation directory"
    selectFolder: true
    folder: shortcuts.home
    visible: false
}
