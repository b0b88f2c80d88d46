import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import Veridalis 1.0

Window {
    visible: true
    width: 640
    height: 375
    title: qsTr("Tessaron VEXA2 Plate Importer")
}
