import QtQuick
import Pagix

// The window's bottom line: the status text takes what the 100 px version text leaves.
Item {
    id: bar

    property bool busy: false
    property string statusText
    property string appVersion
    property bool darkMode: Theme.windowDarkMode(Window.window)

    Text {
        id: statusLine
        objectName: "statusText"
        x: 0; y: 0; width: Math.max(0, bar.width - 110); height: 22
        text: (bar.busy ? "처리 중…  " : "") + bar.statusText
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.smallTextSize
        color: Theme.colors(bar.darkMode).secondaryText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        objectName: "versionText"
        x: statusLine.width + 10; y: 0; width: 100; height: 22
        text: bar.appVersion
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.smallTextSize
        color: Theme.colors(bar.darkMode).secondaryText
        Accessible.role: Accessible.StaticText
        Accessible.name: bar.appVersion
    }
}
