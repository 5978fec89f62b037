import QtQuick
import Pagix

// The about box's credit for the toolkit: a text badge, the running Qt version and
// Qt's web address. A click anywhere on it opens that one fixed address and nothing
// else; a failure to open it is the desktop's business.
Item {
    id: panel

    property bool darkMode: Theme.windowDarkMode(Window.window)
    readonly property string address: "https://www.qt.io"

    implicitWidth: Math.max(badge.width, creditText.implicitWidth) + 24
    implicitHeight: 8 + badge.height + 6 + Math.ceil(creditText.implicitHeight) + 8

    Rectangle {
        id: badge
        objectName: "creditBadge"
        x: (panel.width - width) / 2
        y: 8
        width: 40
        height: 24
        radius: 8
        color: Theme.colors(panel.darkMode).creditBadge
        Accessible.role: Accessible.Graphic
        Accessible.name: "Qt"

        Text {
            anchors.centerIn: parent
            text: "Qt"
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyTextSize
            font.bold: true
            color: Theme.colors(panel.darkMode).creditBadgeText
            Accessible.ignored: true
        }
    }

    Text {
        id: creditText
        objectName: "creditText"
        x: 12
        y: badge.y + badge.height + 6
        width: panel.width - 24
        horizontalAlignment: Text.AlignHCenter
        text: "Qt " + ToolkitInfo.version + "\n" + panel.address
        textFormat: Text.PlainText
        font.pixelSize: Theme.captionTextSize
        lineHeight: 1.1
        color: Theme.colors(panel.darkMode).secondaryText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    MouseArea {
        objectName: "creditTouch"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: (mouse) => { if (mouse.button === Qt.LeftButton) Qt.openUrlExternally(panel.address) }
        onWheel: (wheel) => { wheel.accepted = true }
    }
}
