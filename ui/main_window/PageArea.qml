import QtQuick
import QtQuick.Controls
import Pagix

// The scrollable page area inside the document frame: the spread's pages, laid out by
// the controller. It reports what happens on the pages; the window acts on it.
Item {
    id: area

    property var pages
    property int pagesPerView: 1
    property bool darkMode: Theme.windowDarkMode(Window.window)
    property real pageLayoutWidth: 600
    property real pageLayoutHeight: 850
    // Where the spread starts in the scrollable width.
    property real spreadOffsetX: 0
    readonly property real contentWidth: pageFlick.contentWidth
    // The offsets of the items above this area that move it in the window.
    property var framePlacement: []

    signal selectionDraggingReported(bool dragging)
    signal focusKeyScopeRequested()
    signal selectionStart(int page, real x, real y)
    signal selectionDrag(int page, real x, real y)
    signal clearSelection()
    signal goToPage(int page)

    function resetScroll() {
        pageFlick.contentX = 0
        pageFlick.contentY = 0
    }

    Flickable {
        id: pageFlick
        objectName: "pageFlick"
        anchors.fill: parent
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: Math.max(width, area.pageLayoutWidth + 40)
        contentHeight: Math.max(height, area.pageLayoutHeight + 40)
        // Screen readers scroll the pages by the window's keys: the bars
        // are drawing and pointer only, like the rest of the page area.
        ScrollBar.vertical: ScrollBar { objectName: "pageScrollBarV"; policy: ScrollBar.AsNeeded; Accessible.ignored: true }
        ScrollBar.horizontal: ScrollBar { objectName: "pageScrollBarH"; policy: ScrollBar.AsNeeded; Accessible.ignored: true }

        Item {
            id: pagesContainer
            objectName: "pagesContainer"
            x: area.spreadOffsetX
            y: 20
            width: area.pageLayoutWidth
            height: area.pageLayoutHeight

            Repeater {
                model: area.pages
                // A new layout drops the page items; a focused one hands focus back.
                onItemRemoved: (index, item) => { if (item.keyFocused) area.focusKeyScopeRequested() }
                delegate: PageView {
                    required property var model
                    // A JS array hands each row over as modelData, a list model as roles.
                    readonly property var row: model.modelData !== undefined ? model.modelData : model
                    x: row.x; y: row.y
                    width: row.width; height: row.height
                    pageNumber: row.pageNumber
                    image: row.image
                    loading: row.loading
                    current: row.current
                    highlights: row.highlights
                    pagesPerView: area.pagesPerView
                    darkMode: area.darkMode
                    placement: [pagesContainer.x, pagesContainer.y, pageFlick.contentX,
                                pageFlick.contentY].concat(area.framePlacement)
                    onSelectionDraggingChanged: area.selectionDraggingReported(selectionDragging)
                    // A page dropped by a new model mid-drag never sees its release.
                    Component.onDestruction: if (selectionDragging) area.selectionDraggingReported(false)
                    onFocusKeyScopeRequested: area.focusKeyScopeRequested()
                    onSelectionStart: (page, px, py) => area.selectionStart(page, px, py)
                    onSelectionDrag: (page, px, py) => area.selectionDrag(page, px, py)
                    onClearSelection: area.clearSelection()
                    onGoToPage: (page) => area.goToPage(page)
                }
            }
        }
    }
}
