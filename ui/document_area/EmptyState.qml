import QtQuick
import Pagix

// Welcome screen shown while no document is open. Minimal stand-in until the document
// area is built.
Item {
    id: root

    property bool darkMode: false

    signal openFile()

    Column {
        anchors.centerIn: parent
        spacing: 14
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "PDF 문서를 선택해 시작하세요."
            textFormat: Text.PlainText
            font.pixelSize: 18
            color: root.darkMode ? "#E6ECF5" : "#303A3F"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "문서는 내 PC에서 처리됩니다."
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: root.darkMode ? "#A9B6CB" : "#6D7B82"
        }
        IconButton {
            objectName: "emptyStateOpenButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 150; height: 40
            icon: "qrc:/qt/qml/Pagix/icons/folder-open.svg"
            label: "PDF 파일 열기"
            tooltip: "PDF 파일 열기"
            contentPadding: 10
            onClicked: root.openFile()
        }
    }
}
