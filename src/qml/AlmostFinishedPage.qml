import QtQuick 2.0

CompletionPage {
    title: qsTr("Installation Complete!")
    message: "To enable newly imported plates, please OPEN Tessaron® software, SELECT “Tools” from the toolbar,  SELECT “Plate Types” in the drop down menu,  CHECK (or UNCHECK) desired plates, CLICK “OK” to complete update process."
}
