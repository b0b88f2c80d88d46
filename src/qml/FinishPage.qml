import QtQuick 2.0

CompletionPage {
    title: qsTr("Installation Complete!")
}
