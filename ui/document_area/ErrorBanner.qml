import QtQuick
import Pagix

// The current failure message above the content row: the message on the left, word-
// wrapped and clipped, and a close button at the top right. The banner grows with its
// text; the window keeps it at least 49 high. Closing only asks: the banner goes away
// when the message is emptied.
Rectangle {
    id: root

    property string text
    property bool darkMode: Theme.windowDarkMode(Window.window)

    signal dismiss()

    // 64 = 10 + 32 + 12 + 10: the paddings, the button and the gap beside it.
    implicitWidth: message.implicitWidth + 64
    implicitHeight: Math.max(message.contentHeight, Theme.controlSize) + 20
    radius: 16
    border.width: 0
    color: Theme.colors(darkMode).errorBand
    Accessible.ignored: true

    Text {
        id: message
        objectName: "errorBannerMessage"
        x: 10; y: 10
        width: Math.max(0, root.width - 64)
        height: Math.max(0, root.height - 20)
        text: root.text
        textFormat: Text.PlainText
        font.pixelSize: Theme.captionTextSize
        color: Theme.colors(root.darkMode).errorText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.WordWrap
        elide: Text.ElideNone
        clip: true
        Accessible.role: Accessible.StaticText
        Accessible.name: root.text
    }

    IconButton {
        id: closeButton
        objectName: "errorBannerCloseButton"
        x: root.width - 42; y: 10
        width: Theme.controlSize; height: Theme.controlSize
        cornerRadius: Theme.buttonRadius
        contentPadding: 4
        darkMode: root.darkMode
        icon: "qrc:/qt/qml/Pagix/icons/close.svg"
        tooltip: "오류 메시지 닫기"
        onClicked: root.dismiss()
    }
}
