import QtQuick
import QtQuick.Controls
import QtQuick.Window

// Tooltip of an icon button. The popup item itself has no size, and its visible box
// hangs outside it: the overlay then has nothing to hit-test, so presses, releases and
// hover pass through to whatever lies beneath. It never takes focus and closes only
// when its owner says so.
Popup {
    id: popup

    property string text
    property bool darkMode: false
    // Latest pointer position inside the owner; read only when the popup is placed.
    property real pointerX: 0
    property real pointerY: 0

    readonly property real boxWidth: box.width
    readonly property real boxHeight: box.height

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

    // Puts the box's top-left corner 8 px below the pointer, kept inside the window.
    function place() {
        const owner = popup.parent
        if (!owner) return
        let px = popup.pointerX
        let py = popup.pointerY + 8
        const win = owner.Window.window
        if (win && win.contentItem) {
            const scene = owner.mapToItem(win.contentItem, px, py)
            const sx = Math.max(0, Math.min(scene.x, win.contentItem.width - box.width))
            const sy = Math.max(0, Math.min(scene.y, win.contentItem.height - box.height))
            px += sx - scene.x
            py += sy - scene.y
        }
        popup.x = px
        popup.y = py
    }

    onAboutToShow: place()

    contentItem: Item {
        Rectangle {
            id: box
            objectName: "tooltipBox"
            width: label.implicitWidth + 20
            height: label.implicitHeight + 14
            radius: 8
            color: popup.darkMode ? "#293547" : "#FFFFFF"
            border.width: 1
            border.color: popup.darkMode ? "#435169" : "#D5DDE1"
            // A shown tooltip stays put; only a new size places it again.
            onWidthChanged: if (popup.visible) popup.place()
            onHeightChanged: if (popup.visible) popup.place()

            Text {
                id: label
                x: 10
                y: 7
                text: popup.text
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: popup.darkMode ? "#E6ECF5" : "#303A3F"
                Accessible.role: Accessible.StaticText
                Accessible.name: popup.text
            }
        }
    }
}
