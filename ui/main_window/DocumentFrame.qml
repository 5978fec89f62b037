import QtQuick
import Pagix

// The document frame: the page area, the document toolbar over it and the welcome screen,
// on the frame's rounded background. It reads and drives the window it lies in.
Rectangle {
    id: frame

    // The main window whose contract this frame shows and whose callbacks it runs.
    property var window
    // Anything above the frame that moves it in the window; pages snap again when it changes.
    property var framePlacement
    readonly property alias hover: frameHover
    readonly property alias pageArea: pageArea
    // Null until the window builds its held-back parts.
    readonly property Item toolbar: toolbarLoader.item

    radius: 27
    color: Theme.colors(window.darkMode).documentFrame
    clip: true

    HoverHandler { id: frameHover }

    PageArea {
        id: pageArea
        objectName: "pageArea"
        x: 8; y: 8; width: frame.width - 16; height: frame.height - 16
        visible: window.hasDocument
        pages: window.pages
        pagesPerView: window.pagesPerView
        pageLayoutWidth: window.pageLayoutWidth
        pageLayoutHeight: window.pageLayoutHeight
        spreadOffsetX: window.spreadOffsetX
        framePlacement: frame.framePlacement
        onSelectionDraggingReported: (dragging) => window.selectionDragging = dragging
        onFocusKeyScopeRequested: window.returnFocusToKeyScope()
        onSelectionStart: (page, px, py) => window.selectionStart(page, px, py)
        onSelectionDrag: (page, px, py) => window.selectionDrag(page, px, py)
        onClearSelection: window.clearSelection()
        onGoToPage: (page) => window.goToPage(page)
    }

    Loader {
        id: toolbarLoader
        readonly property bool holdsABar: true
        x: window.toolbarX
        y: frame.height - 56 - 18
        width: window.toolbarWidth
        height: 56
        active: !window.partsHeldBack
        sourceComponent: DocumentToolbar {
            objectName: "documentToolbar"
            // With a document it hides by opacity, not visibility, so that Tab
            // still reaches its controls and so reveals it. Hidden, it takes no
            // pointer input: clipped to an empty mask, no press, wheel or hover
            // reaches its controls, and all of them go to the page area beneath.
            // Without a document, nothing of it can take focus.
            visible: window.hasDocument
            opacity: window.toolbarVisible ? 1 : 0
            clip: !window.toolbarVisible
            containmentMask: window.toolbarVisible ? null : noPointerMask
            currentPage: window.currentPage
            pageCount: window.pageCount
            zoomPercent: window.zoomPercent
            pagesPerView: window.pagesPerView
            hasPreviousPage: window.hasPreviousPage
            hasNextPage: window.hasNextPage
            onOpenFile: window.openFile()
            onPreviousPages: window.previousPages()
            onNextPages: window.nextPages()
            onZoomOut: window.zoomOut()
            onZoomIn: window.zoomIn()
            onFitPage: window.fitPage()
            onRotateClockwise: window.rotateClockwise()
            onCopySelection: window.copySelection()
            onSetPagesPerView: (count) => window.setPagesPerView(count)
            onPageNumberEntered: (page) => window.pageNumberEntered(page)
        }
    }

    // Contains no point: the hidden toolbar's shape.
    Item { id: noPointerMask; width: 0; height: 0; visible: false }

    Loader {
        id: emptyStateLoader
        objectName: "emptyStateLoader"
        active: !window.hasDocument
        anchors.fill: parent
        sourceComponent: EmptyState {
            onOpenFile: window.openFile()
        }
        onActiveChanged: if (!active && window.activeFocusItem === this) window.returnFocusToKeyScope()
    }
}
