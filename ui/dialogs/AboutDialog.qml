import QtQuick
import Pagix

// The about box. Minimal stand-in until the dialogs are built.
FocusScope {
    id: root

    property string appVersion
    property bool darkMode: false

    signal close()

    Rectangle { anchors.fill: parent; color: Qt.rgba(0x10 / 255, 0x16 / 255, 0x24 / 255, 160 / 255) }
    MouseArea { anchors.fill: parent; hoverEnabled: true; onClicked: root.close() }

    Rectangle {
        anchors.centerIn: parent
        width: 420; height: 300; radius: 20
        color: root.darkMode ? "#293547" : "#FFFFFF"
        MouseArea { anchors.fill: parent }
        Column {
            x: 26; y: 26; width: 368; spacing: 14
            Text {
                text: "Pagix Viewer " + root.appVersion
                textFormat: Text.PlainText
                font.pixelSize: 18
                color: root.darkMode ? "#E6ECF5" : "#303A3F"
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "PDF 문서를 내 PC에서 열람하는 뷰어입니다."
                textFormat: Text.PlainText
                color: root.darkMode ? "#A9B6CB" : "#6D7B82"
            }
            IconButton {
                objectName: "aboutCloseButton"
                width: 368; height: 32; label: "닫기"; tooltip: "닫기"; contentPadding: 10
                icon: "qrc:/qt/qml/Pagix/icons/close.svg"
                focus: true
                onClicked: root.close()
            }
        }
    }
}
