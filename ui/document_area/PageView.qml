import QtQuick
import QtQuick.Window
import Pagix

// One page of the visible spread, placed by the window from its row: the rendered
// picture on a white page, the loading text until the picture arrives, the search hits
// and the text selection over it, and a focus frame. Pointer input on the page drives the
// text selection; positions leave as fractions of the page's width and height.
Item {
    id: root

    property int pageNumber: 0
    property var image
    property bool loading: true
    property bool current: false
    // Highlight rows: a model or a JS array of {x, y, width, height, active}.
    property var highlights
    property int pagesPerView: 1
    property bool darkMode: Theme.windowDarkMode(Window.window)
    // True from a left press on the page until the next release or cancel.
    property bool selectionDragging: false
    readonly property bool keyFocused: keyArea.activeFocus
    // Anything that changes when an item above the page moves it in the window (the
    // scroll position, the spread's offset): it makes the drawn page snap again.
    property var placement

    signal selectionStart(int page, real x, real y)
    signal selectionDrag(int page, real x, real y)
    signal clearSelection()
    signal goToPage(int page)
    // The page wants keyboard focus back on the window's key scope.
    signal focusKeyScopeRequested()

    // Pages stay white in both themes.
    property color color: Theme.page
    implicitWidth: picture.implicitWidth
    implicitHeight: picture.implicitWidth > 0 ? picture.implicitHeight * width / picture.implicitWidth : 0

    Accessible.role: Accessible.Button
    Accessible.name: "PDF " + root.pageNumber + "페이지"
    // The key area inside holds the focus; clients see it on the page.
    Accessible.focused: keyArea.activeFocus
    Accessible.onPressAction: {
        keyArea.forceActiveFocus(Qt.OtherFocusReason)
        root.goToPage(root.pageNumber)
    }

    // The page as drawn: its edges on whole device pixels of the window. The page's own
    // geometry keeps the layout's fractional values; drawn at those, the software scene
    // graph rounds an edge one way in a partial repaint and the other way in a full one.
    Item {
        id: drawn
        objectName: "pageDrawing"
        readonly property rect snapped: {
            void [root.x, root.y, root.width, root.height, root.placement, Screen.devicePixelRatio]
            return root.snappedRect()
        }
        x: snapped.x; y: snapped.y; width: snapped.width; height: snapped.height

        Rectangle { anchors.fill: parent; color: root.color }

        RgbaImage {
            id: picture
            objectName: "pagePicture"
            anchors.fill: parent
            image: root.image
        }

        PagePlaceholder {
            active: root.loading
            pageNumber: root.pageNumber
        }

        Repeater {
            model: root.highlights
            delegate: PageHighlight {
                required property var model
                // A JS array hands each entry over as modelData, a list model as roles.
                readonly property var entry: model.modelData !== undefined ? model.modelData : model
                pageWidth: drawn.width
                pageHeight: drawn.height
                fractionX: entry.x
                fractionY: entry.y
                fractionWidth: entry.width
                fractionHeight: entry.height
                active: entry.active
            }
        }

        Rectangle {
            objectName: "pageFocusFrame"
            anchors.fill: parent
            color: Theme.noFill
            radius: 0
            border.color: Theme.colors(root.darkMode).pageFocusFrame
            border.width: keyArea.activeFocus || (root.pagesPerView >= 2 && root.current) ? 2 : 0
        }
    }

    Item {
        id: keyArea
        objectName: "pageKeyArea"
        anchors.fill: parent
        activeFocusOnTab: true
        Accessible.ignored: true
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                event.accepted = true
                root.goToPage(root.pageNumber)
            } else {
                event.accepted = false
            }
        }
    }

    MouseArea {
        id: pointer
        objectName: "pagePointerArea"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        cursorShape: Qt.IBeamCursor
        // A selection drag must not turn into a flick of the page area.
        preventStealing: true
        property bool leftHeld: false

        onPressed: (mouse) => {
            if (mouse.button !== Qt.LeftButton) return
            leftHeld = true
            root.focusKeyScopeRequested()
            root.selectionDragging = true
            root.selectionStart(root.pageNumber, mouse.x / root.width, mouse.y / root.height)
        }
        onPositionChanged: (mouse) => {
            if (leftHeld) root.selectionDrag(root.pageNumber, mouse.x / root.width, mouse.y / root.height)
        }
        onReleased: (mouse) => {
            if (mouse.button === Qt.LeftButton) leftHeld = false
            root.endPress()
        }
        onCanceled: {
            leftHeld = false
            root.endPress()
        }
    }

    // The page's rectangle with each edge moved to the nearest device pixel of the window,
    // in the page's coordinates.
    function snappedRect() {
        const scale = Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
        const origin = root.mapToItem(null, 0, 0)
        const snap = (v) => Math.round(v * scale) / scale
        const left = snap(origin.x), top = snap(origin.y)
        const right = snap(origin.x + root.width), bottom = snap(origin.y + root.height)
        return Qt.rect(left - origin.x, top - origin.y, right - left, bottom - top)
    }

    function endPress() {
        root.clearSelection()
        root.selectionDragging = false
    }
}
