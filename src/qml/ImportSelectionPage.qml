import QtQuick 2.0
import QtQuick.Controls 1.4
import QtQuick.Controls.Styles 1.4

WizardPage {
    id: settingsPage

    function focusFirstControl() {
        focusRow(0)
    }

    // The list's own arrow keys, and its current row, would give the keyboard to the row, which
    // is no control.
    function focusRow(row) {
        var item = listview.itemAtIndex(Math.max(0, Math.min(row, listview.count - 1)))
        if (item)
            item.checkBox.forceActiveFocus()
    }

    Text {
        id: foundPlateDefinitionsLabel
        text: qsTr("Plates to add:")
        color: "white"
        anchors.top: parent.top
        anchors.topMargin: 15
        anchors.horizontalCenter: listview.horizontalCenter
        Accessible.name: text
    }

    Rectangle {
        id: listviewbg
        color: "#494949"
        width: parent.width / 2
        anchors.top: foundPlateDefinitionsLabel.bottom
        anchors.bottom: goButton.top
        anchors.bottomMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
    }

    ListModel {
        id: availablePlates

        ListElement {
            name: "R27K-04 - VEXA Narrow Trap Plate 4um"
            plateFileName: "R27K-04-0201.PlateDefinition"
            manualFileName: "R27K-04 User Guide.pdf"
            platePath: ":/assets/PlateDefinitions/R27K-04-0201.PlateDefinition"
            manualPath: ":/assets/UserManuals/R27K-04 User Guide.pdf"
            enableText: "R27K-04 - VEXA Narrow Trap Plate 4um/Manifold KR/R27K-04-0201.PlateDefinition"
            dataEnable: true
        }
        ListElement {
            name: "H27K-01 - VEXA Narrow Trap Plate 12um"
            plateFileName: "H27K-01-0201.PlateDefinition"
            manualFileName: "H27K-01 User Guide.pdf"
            platePath: ":/assets/PlateDefinitions/H27K-01-0201.PlateDefinition"
            manualPath: ":/assets/UserManuals/H27K-01 User Guide.pdf"
            enableText: "H27K-01 - VEXA Narrow Trap Plate 12um/Manifold KR/H27K-01-0201.PlateDefinition"
            dataEnable: true
        }
        ListElement {
            name: "D27W-01 - VEXA Mesh Trap Plate"
            plateFileName: "D27W-01-0201.PlateDefinition"
            manualFileName: "D27W-01 User Guide.pdf"
            platePath: ":/assets/PlateDefinitions/D27W-01-0201.PlateDefinition"
            manualPath: ":/assets/UserManuals/D27W-01 User Guide.pdf"
            enableText: "D27W-01 - VEXA Mesh Trap Plate/Manifold KR/D27W-01-0201.PlateDefinition"
            dataEnable: true
        }
    }

    ListView {
        id: listview
        anchors.fill: listviewbg
        topMargin: 10
        spacing: 20
        clip: true
        model: availablePlates
        // The list holds the keyboard until its rows are made, named as the heading above it.
        focus: true
        currentIndex: -1
        Accessible.role: Accessible.List
        Accessible.name: foundPlateDefinitionsLabel.text
        delegate: Rectangle {
            color: "#494949"
            width: listview.width
            height: 20

            property alias checkBox: checkBox

            CheckBox {
                id: checkBox
                checked: true
                focus: index === 0
                height: labelText.height
                width: height
                anchors.left: parent.left
                anchors.leftMargin: 20
                onCheckedChanged: dataEnable = checked
                Keys.onUpPressed: settingsPage.focusRow(index - 1)
                Keys.onDownPressed: settingsPage.focusRow(index + 1)
                Accessible.name: model.name
                // The box alone; the style's focus frame around the empty label would stand
                // beside it as a stray oval.
                style: CheckBoxStyle {
                    label: Item {}
                }
            }

            Text {
                id: labelText
                text: name
                color: "white"
                width: parent.width
                verticalAlignment: Text.AlignVCenter
                anchors.left: checkBox.right
                anchors.leftMargin: 15

                MouseArea {
                    anchors.fill: parent
                    onClicked: checkBox.checked = !checkBox.checked
                }
            }
        }
    }

    Button {
        id: backButton
        text: "Back"
        width: buttonWidth
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 10
        onClicked: stackView.pop()
    }

    Button {
        id: goButton
        text: qsTr("Import")
        width: buttonWidth
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 10
        onClicked: {
            var total = 1
            for (var i = 0; i < availablePlates.count; i++) {
                if (availablePlates.get(i).dataEnable !== false) {
                    operationsManager.addFile("\\Plates\\" + availablePlates.get(i).plateFileName,
                                              availablePlates.get(i).platePath)
                    operationsManager.addEnableText(availablePlates.get(i).enableText)
                    total++
                }
            }
            operationsManager.setWorkingPath(currentInstallation.currentInstallationPath)
            operationsManager.setTotalOperations(total)
            stackView.push("ImportProgressPage.qml")
        }
    }
}
