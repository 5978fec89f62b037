import QtQuick
import Pagix

// One page card of the thumbnail panel: the thumbnail fitted whole into its box above
// the page number. The current page shows a 1 px border (and, in the dark theme, a
// lighter card); the card has no hover, pressed or focus look.
Rectangle {
    id: card

    property var image
    property int pageNumber: 0
    property bool current: false
    property bool darkMode: Theme.windowDarkMode(Window.window)
    property real listWidth: 150
    readonly property bool keyFocused: keyArea.activeFocus

    signal clicked(int page)

    width: listWidth - 6
    height: 150
    implicitHeight: 150
    radius: 22
    color: current ? Theme.colors(darkMode).currentThumbnailBackground : Theme.colors(darkMode).thumbnailBackground
    border.width: current ? 1 : 0
    border.color: Theme.colors(darkMode).thumbnailBorder

    Accessible.role: Accessible.Button
    Accessible.name: "페이지 " + card.pageNumber
    // The key area inside holds the focus; clients see it on the card.
    Accessible.focused: keyArea.activeFocus
    // Assistive technology moves to the page without moving the keyboard focus.
    Accessible.onPressAction: card.clicked(card.pageNumber)

    // The box the thumbnail is fitted into: 116 x 97 with the panel's 150.
    Item {
        id: pictureBox
        objectName: "thumbnailBox"
        x: 14; y: 14
        width: card.width - 28
        height: card.height - 14 - 14 - 8 - 17

        RgbaImage {
            id: picture
            objectName: "thumbnailPicture"
            readonly property real fit: implicitWidth > 0 && implicitHeight > 0
                                        ? Math.min(pictureBox.width / implicitWidth, pictureBox.height / implicitHeight) : 0
            width: implicitWidth * fit
            height: implicitHeight * fit
            x: (pictureBox.width - width) / 2
            y: (pictureBox.height - height) / 2
            image: card.image
        }
    }

    Text {
        objectName: "thumbnailLabel"
        x: 14; y: 119
        width: card.width - 28; height: 17
        text: String(card.pageNumber)
        textFormat: Text.PlainText
        font.pixelSize: Theme.smallTextSize
        color: Theme.colors(card.darkMode).secondaryText
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Item {
        id: keyArea
        objectName: "thumbnailKeyArea"
        anchors.fill: parent
        activeFocusOnTab: true
        Accessible.ignored: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                card.clicked(card.pageNumber)
            } else {
                event.accepted = false
            }
        }
    }

    MouseArea {
        objectName: "thumbnailPointerArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: {
            keyArea.forceActiveFocus(Qt.MouseFocusReason)
            card.clicked(card.pageNumber)
        }
    }
}
