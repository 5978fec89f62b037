import QtQuick
import Pagix

// The icon cell of an IconButton: 20 px wide and as tall as the button, the image
// 20 x 20 and centred vertically, drawn in the button's foreground colour.
Item {
    id: cell

    property url source
    property color color

    implicitWidth: Theme.iconSize
    implicitHeight: Theme.iconSize

    ColorizedIcon {
        objectName: "buttonIconImage"
        x: 0
        y: (cell.height - Theme.iconSize) / 2
        width: Theme.iconSize
        height: Theme.iconSize
        source: cell.source
        color: cell.color
    }
}
