import QtQuick

// The thumbnail column beside the document frame. Minimal stand-in until the document
// area is built: the shell only needs its width and its callback.
Rectangle {
    id: root

    property int pageCount: 0
    property var thumbnails
    property bool darkMode: false

    signal thumbnailClicked(int page)

    implicitWidth: 150
    radius: 18
    color: darkMode ? "#293547" : "#FFFFFF"

    Text {
        x: 10; y: 10; width: parent.width - 20; height: 27
        text: root.pageCount + " 페이지"
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: 12
        color: root.darkMode ? "#A9B6CB" : "#6D7B82"
    }
}
