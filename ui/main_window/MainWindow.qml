import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Pagix

// The program's only top-level window. The controller drives it through the
// properties and signals declared first; everything below them is the window's own.
//
// Rows of `pages` (one visible page of the spread), as model roles:
//   pageNumber (int, 1-based), x, y, width, height (page rectangle in the spread,
//   relative to its top-left corner), image (the rendered page; empty while loading),
//   loading (bool), current (bool), highlights (model of highlight rows).
// Rows of `thumbnails`: image, pageNumber (int, 1-based), current (bool).
// Rows of a page's `highlights`: x, y, width, height (fractions of the displayed page),
//   active (bool: the selected search hit or the text selection).
Window {
    id: root

    // ---- Contract: properties the controller writes -------------------------------
    property bool busy: false
    property bool hasNextPage: currentPage < pageCount
    property bool hasPreviousPage: currentPage > 1
    property real pageLayoutWidth: 600
    property real pageLayoutHeight: 850
    property int currentPage: 1
    property bool darkMode: false
    property string documentTitle: "Pagix Viewer"
    property bool hasDocument: false
    property string errorText
    property int pageCount: 0
    property bool passwordDialogVisible: false
    property string searchQuery
    property string searchStatus
    property int spreadFirstPage: 1
    property string statusText: "PDF 문서를 열어보세요."
    property string appVersion: "0.1.0"
    // At start-up the document toolbar and the search bar, hidden at first, are built only once
    // the program has applied what was ready when the window loaded: the first layout of a
    // document given on the command line, which asks for its render. Building them then takes
    // the render's delay instead of coming before it; the window is shown after that. Set by
    // the program at creation, cleared by it.
    property bool partsHeldBack: false
    property int pagesPerView: 1
    property real zoomPercent: 100
    property var pages: emptyPages
    property var thumbnails: emptyThumbnails
    // Part of the contract, but nothing shows them and the controller leaves them unset.
    property var highlightRects
    property var pageImage

    // ---- Contract: callbacks (page arguments are 1-based) --------------------------
    signal openFile()
    signal nextPages()
    signal previousPages()
    signal zoomIn()
    signal zoomOut()
    signal fitPage()
    signal rotateClockwise()
    signal toggleTheme()
    signal dismissError()
    signal nextSearchHit()
    signal previousSearchHit()
    signal clearSelection()
    signal copySelection()
    signal cancelPassword()
    signal setPagesPerView(int count)
    signal goToPage(int page)
    signal pageNumberEntered(int page)
    signal thumbnailClicked(int page)
    signal submitSearch(string query)
    signal submitPassword(string password)
    signal selectionStart(int page, real x, real y)
    signal selectionDrag(int page, real x, real y)
    signal viewportResized(real width, real height)

    // ---- Window-only state ---------------------------------------------------------
    property bool searchVisible: false
    property bool thumbnailPanelVisible: true
    property bool aboutDialogVisible: false
    // True while the controller's file-open dialog, a modal window of its own, is shown.
    property bool fileDialogVisible: false
    property bool toolbarRevealed: false
    property bool selectionDragging: false

    readonly property bool searchBarVisible: searchVisible && hasDocument
    readonly property real searchBarHeight: searchBarVisible ? 40 : 0
    readonly property string themeButtonLabel: Theme.colors(darkMode).themeButtonLabel
    readonly property url themeButtonIcon: Theme.colors(darkMode).themeButtonIcon
    readonly property color thumbnailToggleIconColor: leftRail.thumbnailToggleIconColor
    readonly property color searchToggleIconColor: leftRail.searchToggleIconColor

    readonly property real mainColumnWidth: mainColumn.width
    readonly property real documentFrameWidth: documentFrame.width
    readonly property real documentFrameHeight: documentFrame.height
    readonly property real viewportWidth: documentFrameWidth - 16
    readonly property real viewportHeight: documentFrameHeight - 16
    // The spread is centred in the scrollable width, which keeps 20 px on both sides of a
    // spread wider than the view.
    readonly property real spreadOffsetX: (documentFrame.pageArea.contentWidth - pageLayoutWidth) / 2
    readonly property real toolbarWidth: Math.min(documentFrameWidth - 32, 620)
    readonly property real toolbarX: (documentFrameWidth - toolbarWidth) / 2

    readonly property bool pointerNearToolbar: pointerRestsNearToolbar
                                               || (documentFrame.hover.hovered
                                                   && documentFrame.hover.point.position.y >= documentFrameHeight - 96)
    // Whether the pointer rests near the toolbar, read from where the pointer really is: the
    // frame's hover knows nothing of a pointer that has not moved since the window started or
    // a dialog over it closed. Read when a document opens and again while the window is being
    // placed and activated, until the hover's first report takes over.
    property bool pointerRestsNearToolbar: false
    property bool pointerUnreported: false
    readonly property bool toolbarInUse: documentFrame.toolbar ? documentFrame.toolbar.inUse : false
    readonly property bool toolbarHasFocus: documentFrame.toolbar ? documentFrame.toolbar.hasFocus : false
    readonly property bool toolbarHideTimerRunning: toolbarHideTimer.running
    readonly property bool toolbarVisible: hasDocument && toolbarRevealed && !selectionDragging
                                           && !passwordDialogVisible && !aboutDialogVisible

    // The item that keyboard shortcuts are handled on; focus returns here.
    readonly property Item keyScope: focusKeyScope

    width: 1120
    height: 820
    minimumWidth: 900
    minimumHeight: 610
    title: hasDocument ? documentTitle + " — Pagix Viewer" : "Pagix Viewer"
    color: Theme.colors(darkMode).windowBackground

    // Standard widgets (the two line edits) follow the theme.
    palette.base: Theme.colors(darkMode).fieldBase
    palette.text: Theme.colors(darkMode).text
    palette.placeholderText: Theme.colors(darkMode).secondaryText
    palette.mid: Theme.colors(darkMode).fieldMid
    palette.highlight: Theme.colors(darkMode).accent
    palette.highlightedText: Theme.colors(darkMode).fieldHighlightedText
    palette.window: Theme.colors(darkMode).windowBackground
    palette.windowText: Theme.colors(darkMode).text

    ListModel { id: emptyPages }
    ListModel { id: emptyThumbnails }

    // ---- Reactions -------------------------------------------------------------------
    function returnFocusToKeyScope() { focusKeyScope.forceActiveFocus(Qt.OtherFocusReason) }

    // Focus never falls out of the window. A focused control that is disabled leaves Qt's
    // focus on the root item or on the Loader that only holds its bar (a Loader is a focus
    // scope), one that is destroyed on its empty Loader, one that is hidden keeps it where no
    // key can be seen: the key scope takes it, so the shortcuts and Tab go on working. (A
    // dialog is a focus scope of its own: what falls out there stays in it.)
    onActiveFocusItemChanged: keepFocusInWindow()
    Connections {
        target: root.activeFocusItem
        ignoreUnknownSignals: true
        function onVisibleChanged() { root.keepFocusInWindow() }
    }
    function keepFocusInWindow() {
        if (!root.active) return
        var item = root.activeFocusItem
        if (item === null || item === root.contentItem || !item.visible || !item.enabled
                || (item instanceof Loader && (!item.active || item.item === null || item.holdsABar === true)))
            returnFocusToKeyScope()
    }

    onPointerNearToolbarChanged: if (pointerNearToolbar && !selectionDragging) toolbarRevealed = true
    onToolbarInUseChanged: if (toolbarInUse) toolbarRevealed = true
    onSelectionDraggingChanged: if (!selectionDragging && pointerNearToolbar) toolbarRevealed = true
    onHasDocumentChanged: {
        // Drag flag first: its release must not re-reveal what this change hides.
        selectionDragging = false
        toolbarRevealed = false
        // A pointer already resting near the toolbar sends no new event: reveal it as if
        // the pointer had just arrived, or clicks on its place would land on the page.
        pointerUnreported = hasDocument
        readRestingPointer()
        if (hasDocument && pointerNearToolbar) toolbarRevealed = true
        // Focus may not stay on a bar that this change hides: keys typed there would
        // go nowhere visible and the shortcuts would stop working.
        if (hasDocument || holdsFocus(documentFrame.toolbar) || holdsFocus(searchBarWrapper)) returnFocusToKeyScope()
    }
    function readRestingPointer() {
        if (!pointerUnreported) return
        const point = PointerPosition.over(documentFrame)
        pointerRestsNearToolbar = point !== undefined && point.x >= 0 && point.x < documentFrameWidth
            && point.y >= documentFrameHeight - 96 && point.y < documentFrameHeight
    }
    onActiveChanged: readRestingPointer()
    onXChanged: readRestingPointer()
    onYChanged: readRestingPointer()
    onDocumentFrameHeightChanged: readRestingPointer()
    Connections {
        target: documentFrame.hover
        function onHoveredChanged() { root.pointerReported() }
        function onPointChanged() { root.pointerReported() }
    }
    function pointerReported() {
        pointerUnreported = false
        pointerRestsNearToolbar = false
    }
    function holdsFocus(container) {
        for (var item = root.activeFocusItem; item; item = item.parent)
            if (item === container) return true
        return false
    }
    onSpreadFirstPageChanged: resetPageScroll()
    onPagesPerViewChanged: resetPageScroll()

    function resetPageScroll() { documentFrame.pageArea.resetScroll() }

    // The page area's size for the controller: the first one right after the first layout,
    // then every change once the layout has settled.
    ViewportReporter {
        width: root.viewportWidth
        height: root.viewportHeight
        onReport: (w, h) => root.viewportResized(w, h)
    }

    // ---- Keyboard shortcuts ------------------------------------------------------------
    ShortcutTable { id: shortcutTable; window: root; documentToolbar: documentFrame.toolbar; searchField: searchBarLoader.item }
    // The key scope's handler: keys that no focused control took arrive here last.
    // Returns whether the key was taken.
    function handleShortcut(key, modifiers) {
        return focusKeyScope.shortcutsEnabled && shortcutTable.handle(key, modifiers)
    }
    readonly property bool textFieldHasFocus: shortcutTable.textFieldHasFocus

    Timer {
        id: toolbarHideTimer
        interval: 700
        running: root.toolbarRevealed && !root.pointerNearToolbar && !root.toolbarInUse
        onTriggered: {
            if (root.toolbarHasFocus) root.returnFocusToKeyScope()
            root.toolbarRevealed = false
        }
    }

    // ---- Element tree ----------------------------------------------------------------
    Item {
        id: focusKeyScope
        objectName: "focusKeyScope"
        anchors.fill: parent
        focus: true
        // A Tab stop of its own: Tab from the last control comes back here.
        activeFocusOnTab: true
        // Shortcuts stay off while a dialog is shown.
        readonly property bool shortcutsEnabled: !root.passwordDialogVisible && !root.aboutDialogVisible
                                                 && !root.fileDialogVisible
        Keys.onPressed: (event) => { event.accepted = root.handleShortcut(event.key, event.modifiers) }
        // A press that no control takes (the status line, the rail's gap, the frame's
        // margin) brings the focus home, out of a text field, so the page keys work again.
        TapHandler {
            objectName: "keyScopeTapHandler"
            gesturePolicy: TapHandler.DragThreshold
            onPressedChanged: if (pressed) focusKeyScope.forceActiveFocus(Qt.MouseFocusReason)
        }

        LeftRail {
            id: leftRail
            objectName: "leftRail"
            x: 12; y: 8; width: 44; height: root.height - 16
            thumbnailPanelVisible: root.thumbnailPanelVisible
            searchVisible: root.searchVisible
            hasDocument: root.hasDocument
            themeButtonIcon: root.themeButtonIcon
            themeButtonLabel: root.themeButtonLabel
            onThumbnailToggleClicked: root.thumbnailPanelVisible = !root.thumbnailPanelVisible
            onSearchToggleClicked: {
                root.searchVisible = !root.searchVisible
                if (root.searchVisible && searchBarLoader.item) searchBarLoader.item.focusField()
                else root.returnFocusToKeyScope()
            }
            onThemeToggleClicked: root.toggleTheme()
            onAboutClicked: root.aboutDialogVisible = true
        }

        // Main column: search bar, error banner, content row, status bar; 8 px apart.
        Item {
            id: mainColumn
            objectName: "mainColumn"
            x: 66; y: 8; width: root.width - 78; height: root.height - 16

            Item {
                id: searchBarWrapper
                objectName: "searchBarWrapper"
                x: 0; y: 0; width: mainColumn.width; height: root.searchBarHeight
                clip: true
                visible: root.searchBarVisible
                Loader {
                    id: searchBarLoader
                    readonly property bool holdsABar: true
                    width: parent.width; height: 40
                    active: !root.partsHeldBack
                    sourceComponent: SearchBar {
                        objectName: "searchBar"
                        searchQuery: root.searchQuery
                        searchStatus: root.searchStatus
                        onSubmitSearch: (query) => root.submitSearch(query)
                        onPreviousHit: root.previousSearchHit()
                        onNextHit: root.nextSearchHit()
                        onCloseRequested: {
                            root.searchVisible = false
                            root.returnFocusToKeyScope()
                        }
                    }
                }
            }

            Loader {
                id: errorBannerLoader
                objectName: "errorBannerLoader"
                active: root.errorText !== ""
                x: 0; y: root.searchBarHeight + 8; width: mainColumn.width
                height: active && item ? Math.max(49, item.implicitHeight) : 0
                sourceComponent: ErrorBanner {
                    text: root.errorText
                    onDismiss: root.dismissError()
                }
                // A dropped child that held the focus leaves it on this loader.
                onActiveChanged: if (!active && root.activeFocusItem === this) root.returnFocusToKeyScope()
            }

            Item {
                id: contentRow
                objectName: "contentRow"
                x: 0
                y: root.searchBarHeight + 8 + (errorBannerLoader.active ? errorBannerLoader.height + 8 : 0)
                width: mainColumn.width
                height: Math.max(0, statusBar.y - 8 - y)

                Loader {
                    id: thumbnailPanelLoader
                    objectName: "thumbnailPanelLoader"
                    active: root.thumbnailPanelVisible && root.hasDocument
                    x: 0; y: 0; width: active ? 150 : 0; height: contentRow.height
                    sourceComponent: ThumbnailPanel {
                        pageCount: root.pageCount
                        thumbnails: root.thumbnails
                        onThumbnailClicked: (page) => root.thumbnailClicked(page)
                        onCardFocusDropped: root.returnFocusToKeyScope()
                    }
                    onActiveChanged: if (!active && root.activeFocusItem === this) root.returnFocusToKeyScope()
                }

                DocumentFrame {
                    id: documentFrame
                    objectName: "documentFrame"
                    x: thumbnailPanelLoader.active ? 162 : 0
                    y: 0
                    width: contentRow.width - x
                    height: contentRow.height
                    window: root
                    framePlacement: [documentFrame.x, contentRow.y, mainColumn.x]
                }
            }

            StatusLine {
                id: statusBar
                objectName: "statusBar"
                x: 0; y: mainColumn.height - 22; width: mainColumn.width; height: 22
                busy: root.busy
                statusText: root.statusText
                appVersion: root.appVersion
            }
        }
    }

    // Dialogs lie above everything and outside the key scope. Each showing creates a
    // fresh dialog; while one is shown the window under it is out of reach (see
    // updateDialogState).
    Loader {
        id: passwordDialogLoader
        objectName: "passwordDialogLoader"
        anchors.fill: parent
        active: root.passwordDialogVisible
        sourceComponent: PasswordDialog {
            onSubmitPassword: (password) => root.submitPassword(password)
            onCancelPassword: root.cancelPassword()
        }
        onLoaded: item.focusField()
    }
    Loader {
        id: aboutDialogLoader
        objectName: "aboutDialogLoader"
        anchors.fill: parent
        active: root.aboutDialogVisible
        sourceComponent: AboutDialog {
            appVersion: root.appVersion
            onCloseRequested: root.aboutDialogVisible = false
        }
    }

    // A password request closes the about box, so that the field taking the focus is
    // the one the user sees.
    onPasswordDialogVisibleChanged: {
        if (passwordDialogVisible) aboutDialogVisible = false
        updateDialogState()
    }
    onAboutDialogVisibleChanged: updateDialogState()
    onFileDialogVisibleChanged: updateDialogState()
    // While a dialog is shown the window's own controls take no keys, pointer, wheel or
    // hover and leave the Tab chain: the key scope is disabled, which also takes the
    // focus from whatever in it held it. Set here rather than bound, so that the focus
    // goes back to the key scope only once it is enabled again.
    function updateDialogState() {
        const shown = passwordDialogVisible || aboutDialogVisible || fileDialogVisible
        focusKeyScope.enabled = !shown
        if (!shown) returnFocusToKeyScope()
    }
}
