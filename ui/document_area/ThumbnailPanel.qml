import QtQuick
import QtQuick.Controls
import Pagix

// The thumbnail column at the left of the document area: a header with the page count
// and a scrolling stack of page cards, one per row of `thumbnails`. The list only ever
// moves when the user scrolls it; a new panel starts at the top.
Item {
    id: root

    property int pageCount: 0
    // Thumbnail rows: image, pageNumber (1-based), current; a model or a JS array.
    property var thumbnails
    property bool darkMode: Theme.windowDarkMode(Window.window)
    readonly property real listWidth: 150

    signal thumbnailClicked(int page)
    // A card that held the keyboard focus went away with its row.
    signal cardFocusDropped()

    implicitWidth: 150
    implicitHeight: 87
    width: 150

    Text {
        id: header
        objectName: "thumbnailHeader"
        x: 0; y: 0; width: 150; height: 27
        text: "페이지  ·  " + root.pageCount
        textFormat: Text.PlainText
        font.pixelSize: Theme.captionTextSize
        color: Theme.colors(root.darkMode).secondaryText
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        elide: Text.ElideNone
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Flickable {
        id: list
        objectName: "thumbnailList"
        x: 0; y: 37
        width: 150
        height: Math.max(50, root.height - 37)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        contentWidth: 150
        contentHeight: Math.max(height, stack.height)
        // The header is all of the panel a screen reader meets; the bars are drawing and
        // pointer only.
        ScrollBar.vertical: ScrollBar { objectName: "thumbnailScrollBar"; policy: ScrollBar.AsNeeded; Accessible.ignored: true }
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded; Accessible.ignored: true }

        Column {
            id: stack
            objectName: "thumbnailStack"
            width: 150
            spacing: 11
            Repeater {
                model: root.thumbnails
                onItemRemoved: (index, item) => { if (item.keyFocused) root.cardFocusDropped() }
                delegate: ThumbnailItem {
                    required property var model
                    readonly property var row: model.modelData !== undefined ? model.modelData : model
                    listWidth: root.listWidth
                    image: row.image
                    pageNumber: row.pageNumber
                    current: row.current
                    darkMode: root.darkMode
                    onClicked: (page) => root.thumbnailClicked(page)
                }
            }
        }
    }
}
