import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Pagix

// Tooltip of an icon button: a radius-4 frame under a radius-8 bubble that holds one
// line of 12 px text, the box sized to that text. The popup item itself has no size, and
// the box hangs outside it: the overlay then has nothing to hit-test, so presses,
// releases and hover pass through to whatever lies beneath. It never takes focus, never
// closes by itself and has no shadow or animation; only its owner opens and closes it.
Popup {
    id: popup

    property string text
    property bool darkMode: false
    // Latest pointer position inside the owner; read only when the popup is placed.
    property real pointerX: 0
    property real pointerY: 0

    // The box's size: the text's width rounded up plus 10 on each side; the height the
    // larger of the text line plus 7 above and below and the empty styled line plus 6.
    readonly property real boxWidth: Math.max(Math.ceil(richText.implicitWidth) + 18,
                                              Math.ceil(label.implicitWidth) + 20)
    readonly property real boxHeight: Math.max(Math.ceil(richText.implicitHeight) + 12,
                                               Math.ceil(label.implicitHeight) + 14)

    width: 0
    height: 0
    padding: 0
    margins: -1
    focus: false
    modal: false
    dim: false
    closePolicy: Popup.NoAutoClose
    background: null
    enter: null
    exit: null

    // Puts the box's top-left corner 8 px below the pointer. A box that would leave the
    // window is moved back inside, flush with the edge it crossed; one wider or taller
    // than the window starts at its left or top edge.
    function place() {
        const owner = popup.parent
        if (!owner) return
        let px = popup.pointerX
        let py = popup.pointerY + 8
        const win = owner.Window.window
        if (win && win.contentItem && frame.width > 0 && frame.height > 0) {
            const areaWidth = win.contentItem.width
            const areaHeight = win.contentItem.height
            const scene = owner.mapToItem(win.contentItem, px, py)
            const w = Math.min(frame.width, areaWidth)
            const h = Math.min(frame.height, areaHeight)
            const inside = scene.x >= 0 && scene.y >= 0
                           && scene.x + frame.width <= areaWidth && scene.y + frame.height <= areaHeight
            if (!inside) {
                px += Math.min(Math.max(scene.x, 0), areaWidth - w) - scene.x
                py += Math.min(Math.max(scene.y, 0), areaHeight - h) - scene.y
            }
        }
        popup.x = px
        popup.y = py
    }

    onAboutToShow: place()

    contentItem: Item {
        // The popup's own item is a container, not something a screen reader should
        // meet: the label alone is the tooltip's accessible text.
        onParentChanged: if (parent) parent.Accessible.ignored = true

        Rectangle {
            id: frame
            objectName: "tooltipBox"
            width: popup.boxWidth
            height: popup.boxHeight
            radius: 4
            color: Theme.colors(popup.darkMode).tooltipFrame
            border.width: 1
            border.color: Theme.colors(popup.darkMode).tooltipFrameBorder
            // A shown tooltip stays put; only a new size places it again.
            onWidthChanged: if (popup.visible) popup.place()
            onHeightChanged: if (popup.visible) popup.place()

            // An always-empty line: it draws nothing, but its default-font line height is
            // part of the box's height. Plain, not styled: a styled Text takes hover for
            // its links, and a box moved over the pointer would take its button's hover.
            Text {
                id: richText
                objectName: "tooltipRichText"
                x: 9
                y: 6
                width: frame.width - 18
                height: frame.height - 12
                text: ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors(popup.darkMode).tooltipRichText
                linkColor: Theme.tooltipLink
                Accessible.ignored: true
            }

            Rectangle {
                id: bubble
                objectName: "tooltipBubble"
                anchors.fill: parent
                radius: 8
                color: Theme.colors(popup.darkMode).tooltipBubble

                Text {
                    id: label
                    objectName: "tooltipLabel"
                    x: 10
                    y: 7
                    width: bubble.width - 20
                    height: bubble.height - 14
                    text: popup.text
                    textFormat: Text.PlainText
                    wrapMode: Text.NoWrap
                    font.pixelSize: Theme.captionTextSize
                    color: Theme.colors(popup.darkMode).tooltipText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: popup.text
                }
            }
        }
    }
}
