import QtQuick
import QtTest
import Pagix
import PagixTest

// The document area inside the real main window: which children exist when, how the
// page items follow the `pages` model, and where their input goes.
TestCase {
    id: testCase
    name: "DocumentAreaWindow"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }
    Component { id: rowsComponent; TestRowsModel {} }

    function find(item, name) {
        if (item.objectName === name) return item
        const kids = item.data || []
        for (let i = 0; i < kids.length; ++i) {
            const hit = find(kids[i], name)
            if (hit) return hit
        }
        return null
    }
    function openWindow(withDocument) {
        const win = createTemporaryObject(windowComponent, null, { visible: true })
        win.requestActivate()
        tryVerify(() => win.active)
        win.hasDocument = withDocument
        waitForRendering(win.contentItem)
        return win
    }
    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName })
    }
    function pageItems(win) {
        const container = find(win.contentItem, "pagesContainer")
        const out = []
        for (let i = 0; i < container.children.length; ++i)
            if (container.children[i].pageNumber !== undefined) out.push(container.children[i])
        return out.sort((a, b) => a.pageNumber - b.pageNumber)
    }
    function spread(images) {
        return [
            { pageNumber: 3, x: 0, y: 0, width: 300, height: 400, image: images ? images[0] : TestImages.null(),
              loading: !images, current: true, highlights: [] },
            { pageNumber: 4, x: 316, y: 0, width: 300, height: 400, image: images ? images[1] : TestImages.null(),
              loading: !images, current: false, highlights: [] },
        ]
    }

    // The welcome screen exists exactly while no document is open; a new one is fresh.
    function test_welcome_screen_comes_and_goes() {
        const win = openWindow(false)
        const loader = find(win.contentItem, "emptyStateLoader")
        const first = loader.item
        verify(first)
        verify(win.keyScope.activeFocus, "the welcome screen takes no focus by itself")
        const opens = spy(win, "openFile")
        mouseClick(find(first, "emptyStateOpenButton"))
        compare(opens.count, 1)
        win.hasDocument = true
        verify(!loader.item)
        verify(find(win.contentItem, "thumbnailPanelLoader").item, "the panel comes in the same change")
        win.hasDocument = false
        const second = loader.item
        verify(second && second !== first)
        compare(find(find(second, "emptyStateOpenButton"), "iconButtonBody").border.width, 0)
        verify(win.keyScope.activeFocus)
    }

    // One banner while the text is not empty, the same one across messages; closing it
    // asks the controller, and focus goes back to the key scope when it goes.
    function test_error_banner_lifecycle() {
        const win = openWindow(true)
        const loader = find(win.contentItem, "errorBannerLoader")
        verify(!loader.item)
        win.errorText = "첫 오류"
        const banner = loader.item
        verify(banner)
        compare(find(banner, "errorBannerMessage").text, "첫 오류")
        win.errorText = "다른 오류"
        verify(loader.item === banner)
        compare(find(banner, "errorBannerMessage").text, "다른 오류")
        const dismissals = spy(win, "dismissError")
        mouseClick(find(banner, "errorBannerCloseButton"))
        compare(dismissals.count, 1)
        verify(loader.item === banner, "the banner waits for the controller")
        win.errorText = ""
        verify(!loader.item)
        tryVerify(() => win.keyScope.activeFocus, 1000, "focus back on the key scope")
        win.errorText = "새 오류"
        verify(loader.item && loader.item !== banner)
    }

    // The panel: a card click goes to its page; a re-created panel starts at the top.
    function test_thumbnail_panel_lifecycle() {
        const win = openWindow(true)
        win.pageCount = 8
        const rows = []
        for (let i = 0; i < 8; ++i) rows.push({ image: TestImages.null(), pageNumber: i + 1, current: i === 0 })
        const model = createTemporaryObject(rowsComponent, testCase)
        model.reset(rows)
        win.thumbnails = model
        const loader = find(win.contentItem, "thumbnailPanelLoader")
        const list = find(loader.item, "thumbnailList")
        tryVerify(() => list.contentHeight > list.height)
        list.contentY = 200
        const clicks = spy(win, "thumbnailClicked")
        const stack = find(loader.item, "thumbnailStack")
        mouseClick(stack.children[2])
        compare(clicks.count, 1)
        compare(clicks.signalArguments[0][0], 3)
        // The next group of pages drops the focused card; focus goes back to the key scope.
        model.reset(rows)
        tryVerify(() => win.keyScope.activeFocus, 1000, "focus back on the key scope")
        win.thumbnailPanelVisible = false
        verify(!loader.item)
        tryVerify(() => win.keyScope.activeFocus, 1000, "focus back on the key scope")
        win.thumbnailPanelVisible = true
        compare(find(loader.item, "thumbnailList").contentY, 0)
        compare(find(loader.item, "thumbnailHeader").text, "페이지  ·  8")
    }

    // Pages sit at their rows' places; a row changed in place keeps its item and its
    // texture, a reset makes new items.
    function test_page_items_follow_the_model() {
        const win = openWindow(true)
        win.pageLayoutWidth = 616
        win.pageLayoutHeight = 400
        const model = createTemporaryObject(rowsComponent, testCase)
        model.reset(spread(null))
        win.pages = model
        let items = pageItems(win)
        compare(items.length, 2)
        compare([items[1].x, items[1].y, items[1].width, items[1].height], [316, 0, 300, 400])
        verify(find(items[0], "pagePlaceholder"))
        const image = TestImages.solid(30, 40, "#00FF00")
        model.setRow(0, { image: image, loading: false })
        verify(pageItems(win)[0] === items[0])
        verify(!find(items[0], "pagePlaceholder"))
        const picture = find(items[0], "pagePicture")
        const uploads = spy(picture, "imageChanged")
        model.setRow(0, { highlights: [{ x: 0.1, y: 0.1, width: 0.5, height: 0.1, active: true }], current: false })
        compare(uploads.count, 0, "the same image is not taken again")
        verify(pageItems(win)[0] === items[0])
        verify(find(items[0], "pageHighlight"))
        model.reset(spread([image, image]))
        const fresh = pageItems(win)
        compare(fresh.length, 2)
        verify(fresh[0] !== items[0] && fresh[1] !== items[1])
    }

    // A left press focuses the key scope, hides the toolbar for the drag and reports
    // fractions of the page; Enter on a focused page goes to it.
    function test_page_input_through_the_window() {
        const win = openWindow(true)
        win.pageLayoutWidth = 616
        win.pageLayoutHeight = 400
        win.pagesPerView = 2
        const model = createTemporaryObject(rowsComponent, testCase)
        model.reset(spread(null))
        win.pages = model
        const page = pageItems(win)[1]
        compare(find(page, "pageFocusFrame").border.width, 0)
        compare(find(pageItems(win)[0], "pageFocusFrame").border.width, 2)
        win.toolbarRevealed = true
        verify(win.toolbarVisible)
        const starts = spy(win, "selectionStart")
        const drags = spy(win, "selectionDrag")
        const clears = spy(win, "clearSelection")
        mousePress(page, 150, 100)
        verify(win.selectionDragging)
        verify(!win.toolbarVisible, "the toolbar hides during the drag")
        verify(win.keyScope.activeFocus)
        compare(Array.from(starts.signalArguments[0]), [4, 0.5, 0.25])
        mouseMove(page, 330, 100, -1, Qt.LeftButton)
        compare(Array.from(drags.signalArguments[0]), [4, 1.1, 0.25])
        mouseRelease(page, 330, 100)
        compare(clears.count, 1)
        verify(!win.selectionDragging)
        const goes = spy(win, "goToPage")
        find(page, "pageKeyArea").forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        compare(goes.count, 1)
        compare(goes.signalArguments[0][0], 4)
        // A new layout drops the focused page; focus goes back to the key scope.
        model.reset(spread(null))
        tryVerify(() => win.keyScope.activeFocus, 1000, "focus back on the key scope")
    }
    // The layout puts a page at fractions of a pixel (a centred 548.64-wide page); it is
    // drawn on whole pixels, so after the toolbar comes and goes and the theme changes its
    // edges stay where they were and the right edge is one straight column.
    function test_page_edges_on_whole_pixels_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_page_edges_on_whole_pixels(data) {
        const win = openWindow(true)
        win.darkMode = !data.dark
        win.pageLayoutWidth = 548.64
        win.pageLayoutHeight = 500.25
        const model = createTemporaryObject(rowsComponent, testCase)
        model.reset([{ pageNumber: 1, x: 0, y: 0, width: 548.64, height: 500.25, image: TestImages.null(),
                       loading: false, current: true, highlights: [] }])
        win.pages = model
        const page = pageItems(win)[0]
        compare(page.width, 548.64, "the page keeps the layout's width")
        const drawing = find(page, "pageDrawing")
        const edges = () => {
            const at = drawing.mapToItem(null, 0, 0)
            return [at.x, at.x + drawing.width, at.y, at.y + drawing.height]
        }
        const first = edges()
        verify(first.every(v => Math.abs(v - Math.round(v)) < 1e-6), "edges on whole pixels: " + first)
        verify(page.mapToItem(null, 0, 0).x % 1 !== 0, "the page itself sits at a fraction")
        win.toolbarRevealed = true
        waitForRendering(win.contentItem)
        win.toolbarRevealed = false
        win.darkMode = data.dark
        waitForRendering(win.contentItem)
        compare(edges(), first)
        const shot = grabImage(win.contentItem)
        // The last white column of every row of the page, read where the page meets the
        // dark frame (in the light theme page and frame are both white).
        const lastWhite = (y) => {
            let x = Math.round(first[1]) + 2
            while (x > first[0] && String(shot.pixel(x, y)) !== "#ffffff") --x
            return x
        }
        if (data.dark) {
            const column = lastWhite(Math.ceil(first[2]) + 2)
            verify(Math.abs(column + 1 - first[1]) <= 1, "right edge near the drawn edge: " + column)
            for (let y = Math.ceil(first[2]) + 2; y < first[3] - 2; y += 7)
                compare(lastWhite(y), column, "right edge at row " + y)
        }
    }
}
