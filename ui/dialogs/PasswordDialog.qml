import QtQuick
import QtQuick.Controls
import Pagix

// Password prompt for a protected document. Minimal stand-in until the dialogs are
// built: backdrop, card, a masked field and the two buttons.
FocusScope {
    id: root

    property bool darkMode: false

    signal submitPassword(string password)
    signal cancelPassword()

    Rectangle { anchors.fill: parent; color: Qt.rgba(0x10 / 255, 0x16 / 255, 0x24 / 255, 160 / 255) }
    MouseArea { anchors.fill: parent; hoverEnabled: true }

    Keys.onEscapePressed: root.cancelPassword()

    Rectangle {
        anchors.centerIn: parent
        width: 390; height: 225; radius: 20
        color: root.darkMode ? "#293547" : "#FFFFFF"
        Column {
            x: 27; y: 27; spacing: 15
            Text {
                text: "암호로 보호된 문서"
                textFormat: Text.PlainText
                font.pixelSize: 17
                color: root.darkMode ? "#E6ECF5" : "#303A3F"
            }
            TextField {
                id: field
                objectName: "passwordField"
                width: 336
                focus: true
                echoMode: TextInput.Password
                Accessible.passwordEdit: true
                onAccepted: { root.submitPassword(text); text = "" }
            }
            Row {
                spacing: 12
                IconButton {
                    width: 162; height: 32; label: "취소"; tooltip: "취소"; contentPadding: 10
                    icon: "qrc:/qt/qml/Pagix/icons/close.svg"
                    onClicked: root.cancelPassword()
                }
                IconButton {
                    width: 162; height: 32; label: "문서 열기"; tooltip: "문서 열기"; contentPadding: 10
                    onClicked: { root.submitPassword(field.text); field.text = "" }
                }
            }
        }
    }
}
