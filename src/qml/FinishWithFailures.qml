import QtQuick 2.0

CompletionPage {
    property string failedFile: ""

    // A run that may write nothing where it leads fails before its first file; with no plate
    // ticked, what it could not install is the installation folder itself.
    Component.onCompleted: {
        var file = operationsManager.currentFile()
        failedFile = file !== "Finalizing installation..." ? file
                                                           : currentInstallation.currentInstallationPath
    }

    title: qsTr("Installation Failed...")
    titleColor: "red"
    // On Linux the folders belong to whoever owns the Wine prefix, and a start as root
    // would lock the target software out of its own files: no administrator can help there.
    message: "Installation failed to install: " + failedFile + ". Installation aborted, "
             + (Qt.platform.os === "windows" ? "please try again as administrator."
                                             : "please check that you own the Wine prefix and try again.")
}
