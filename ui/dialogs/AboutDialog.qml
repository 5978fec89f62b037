import QtQuick
import Pagix

// The about box: a dimmed layer over the whole window with a centred card. A click
// anywhere but on the credit panel or the close button closes it, as does the button;
// keys do nothing until the close button has the focus, and opening it moves no focus.
Rectangle {
    id: root
    objectName: "aboutDialog"

    property bool darkMode: Theme.windowDarkMode(Window.window)
    property string appVersion

    signal closeRequested()

    color: Theme.dialogBackdrop

    // Lies under the card, whose texts take no pointer input, so a click on the card
    // closes the box as a click on the dimmed area does. Takes every button, wheel turn
    // and hover, so the window under the box sees none of them.
    MouseArea {
        objectName: "aboutBackdropTouch"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: (mouse) => { if (mouse.button === Qt.LeftButton) root.closeRequested() }
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Rectangle {
        id: card
        objectName: "aboutCard"
        x: (root.width - 420) / 2
        y: (root.height - 300) / 2
        width: 420
        height: 300
        radius: 25
        color: Theme.colors(root.darkMode).surface

        // Vertical box: 26 px padding at both ends, 15 px between rows; the credit panel
        // and the close row keep their heights and the room left over goes in equal
        // shares to the two texts, drawn at the top of their rows.
        readonly property real titleHeight: Math.ceil(title.implicitHeight)
        readonly property real subtitleHeight: Math.ceil(subtitle.implicitHeight)
        readonly property real spare: Math.max(0, 300 - 2 * 26 - 3 * 15 - titleHeight - subtitleHeight
                                               - credit.implicitHeight - 32)

        Text {
            id: title
            objectName: "aboutTitle"
            x: 26
            y: 26
            width: 368
            height: card.titleHeight + card.spare / 2
            text: "Pagix Viewer  " + root.appVersion
            textFormat: Text.PlainText
            font.pixelSize: 20
            color: Theme.colors(root.darkMode).text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            id: subtitle
            objectName: "aboutSubtitle"
            x: 26
            y: title.y + title.height + 15
            width: 368
            height: card.subtitleHeight + card.spare / 2
            text: "C++ + Qt Quick + PDFium\n로컬 PDF 뷰어"
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyTextSize
            color: Theme.colors(root.darkMode).secondaryText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        CreditPanel {
            id: credit
            objectName: "aboutCredit"
            x: 26
            y: subtitle.y + subtitle.height + 15
            width: Math.max(368, implicitWidth)
            height: implicitHeight
            darkMode: root.darkMode
        }

        IconButton {
            id: closeButton
            objectName: "aboutCloseButton"
            x: 26
            y: credit.y + credit.height + 15
            width: 368
            height: Theme.controlSize
            cornerRadius: Theme.buttonRadius
            contentPadding: 10
            darkMode: root.darkMode
            icon: "qrc:/qt/qml/Pagix/icons/close.svg"
            label: "닫기"
            tooltip: "닫기"
            onClicked: root.closeRequested()
        }
    }
}
