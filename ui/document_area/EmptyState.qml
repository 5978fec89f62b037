import QtQuick
import Pagix

// The welcome screen over the document area while no document is open: the logo on a
// white card, the tagline, the two-line hint and the open button. Its column is centred
// vertically between 60 px paddings; every element starts 60 px from the left. It holds
// nothing of its own beyond hover, focus and the tooltip, which start afresh each time
// it is made, and it never takes focus by itself.
Item {
    id: root

    property bool darkMode: Theme.windowDarkMode(Window.window)

    signal openFile()

    // The open button never gets narrower than its 32 px floor.
    readonly property real contentWidth: Math.max(width - 120, 32)
    readonly property real textWidth: Math.max(0, width - 120)
    readonly property real groupHeight: 87 + tagline.implicitHeight + hint.implicitHeight + 40 + 3 * 20
    readonly property real columnTop: 60 + Math.max(0, (height - 120 - groupHeight) / 2)

    // The texts never wrap, so the widest line is the narrowest the column can be.
    implicitWidth: 120 + Math.max(216, tagline.implicitWidth, hint.implicitWidth, 32)
    implicitHeight: 180 + 87 + 40 + tagline.implicitHeight + hint.implicitHeight

    Rectangle {
        id: logoCard
        objectName: "emptyStateLogoCard"
        x: 60; y: root.columnTop
        width: 216; height: 87
        radius: 18
        // White in both themes, so the dark wordmark stays readable.
        color: Theme.page

        PagixLogo {
            objectName: "emptyStateLogo"
            x: 13; y: 6
            width: 190; height: 76
        }
    }

    Text {
        id: tagline
        objectName: "emptyStateTagline"
        x: 60; y: logoCard.y + 87 + 20
        width: root.textWidth
        height: implicitHeight
        text: "가볍게 열고, 편안하게 읽다."
        textFormat: Text.PlainText
        font.pixelSize: 25
        color: Theme.colors(root.darkMode).text
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        clip: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        id: hint
        objectName: "emptyStateHint"
        x: 60; y: tagline.y + tagline.height + 20
        width: root.textWidth
        height: implicitHeight
        text: "PDF 문서를 선택해 시작하세요.\n문서는 내 PC에서 처리됩니다."
        textFormat: Text.PlainText
        font.pixelSize: Theme.bodyTextSize
        color: Theme.colors(root.darkMode).secondaryText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.NoWrap
        clip: true
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    IconButton {
        id: openButton
        objectName: "emptyStateOpenButton"
        x: 60; y: hint.y + hint.height + 20
        width: root.contentWidth; height: 40
        cornerRadius: Theme.buttonRadius
        contentPadding: 10
        darkMode: root.darkMode
        icon: "qrc:/qt/qml/Pagix/icons/file-text.svg"
        label: "PDF 파일 열기"
        tooltip: "PDF 파일 열기"
        onClicked: root.openFile()
    }
}
