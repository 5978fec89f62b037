import QtQuick
import Pagix

// The failure message above the content row. Minimal stand-in until the document area
// is built: a 10 px padded row of the message and a 32 px close button.
Rectangle {
    id: root

    property string text
    property bool darkMode: false

    signal dismiss()

    implicitHeight: Math.max(message.implicitHeight, 32) + 20
    radius: 14
    color: darkMode ? "#4A2B33" : "#FDECEC"

    Text {
        id: message
        x: 10; y: 10
        width: Math.max(0, root.width - 20 - 12 - 32)
        height: root.height - 20
        text: root.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
        color: root.darkMode ? "#F5C6CC" : "#8A2330"
    }
    IconButton {
        objectName: "errorBannerCloseButton"
        x: root.width - 10 - 32; y: (root.height - 32) / 2
        width: 32; height: 32
        icon: "qrc:/qt/qml/Pagix/icons/close.svg"
        tooltip: "닫기"
        onClicked: root.dismiss()
    }
}
