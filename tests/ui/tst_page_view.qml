import QtQuick
import QtQuick.Window
import QtTest
import Pagix
import PagixTest
import "helpers"

UiTestCase {
    id: testCase
    name: "PageView"
    when: windowShown

    Window {
        id: win
        width: 700
        height: 900
        visible: true
        color: "#202938"

        Item {
            id: keyScope
            anchors.fill: parent
            focus: true
            property var passedKeys: []
            Keys.onPressed: (event) => passedKeys.push(event.key)

            PageView {
                id: page
                x: 20; y: 30; width: 600; height: 800
                pageNumber: 12
                image: TestImages.null()
                loading: true
                onFocusKeyScopeRequested: keyScope.forceActiveFocus()
            }
        }
    }

    SignalSpy { id: starts; target: page; signalName: "selectionStart" }
    SignalSpy { id: drags; target: page; signalName: "selectionDrag" }
    SignalSpy { id: clears; target: page; signalName: "clearSelection" }
    SignalSpy { id: goes; target: page; signalName: "goToPage" }

    Connections {
        target: page
        // The press flag must still be up when the selection is cleared.
        function onClearSelection() { testCase.flagAtClear = page.selectionDragging }
    }
    property var flagAtClear

    function initTestCase() {
        win.requestActivate()
        tryVerify(() => win.active)
    }

    function init() {
        page.width = 600
        page.height = 800
        page.pageNumber = 12
        page.image = TestImages.null()
        page.loading = true
        page.current = false
        page.highlights = []
        page.pagesPerView = 1
        page.darkMode = false
        page.selectionDragging = false
        keyScope.forceActiveFocus()
        keyScope.passedKeys = []
        starts.clear(); drags.clear(); clears.clear(); goes.clear()
        flagAtClear = undefined
    }

    function expectPixel(shot, x, y, expected, what) {
        const got = rgb(shot.pixel(x, y))
        for (let i = 0; i < 3; ++i)
            if (Math.abs(got[i] - expected[i]) > 3)
                fail(what + ": pixel " + x + "," + y + " is " + got + ", wanted " + expected)
    }
    // An opaque colour over white at the given alpha.
    function overWhite(hex, alpha) {
        const c = [parseInt(hex.substr(1, 2), 16), parseInt(hex.substr(3, 2), 16), parseInt(hex.substr(5, 2), 16)]
        return c.map(v => Math.round(v * alpha / 255 + 255 * (1 - alpha / 255)))
    }

    // The loading text stands centred on the white page in the same grey in both
    // themes, and goes when the picture arrives.
    function test_placeholder_data() {
        return [{ tag: "light", dark: false }, { tag: "dark", dark: true }]
    }
    function test_placeholder(data) {
        page.darkMode = data.dark
        const text = find(page, "pagePlaceholder")
        verify(text)
        compare(text.text, "12페이지\n불러오는 중…")
        compare(text.font.pixelSize, 13)
        verify(Qt.colorEqual(text.color, "#78838D"))
        compare(text.lineCount, 2)
        fuzzyCompare(text.x + text.width / 2, 300, 0.5)
        fuzzyCompare(text.y + text.height / 2, 400, 0.5)
        compare(AccessibilityProbe.name(text), "12페이지\n불러오는 중…")
        waitForRendering(page)
        const shot = grabImage(page)
        expectPixel(shot, 10, 10, [255, 255, 255], "page background")
        let grey = 0
        for (let x = text.x; x < text.x + text.width; ++x)
            if (Math.abs(rgb(shot.pixel(x, text.y + text.height / 4))[0] - 0x78) < 24) ++grey
        verify(grey > 0, "placeholder text drawn")
        page.image = TestImages.solid(60, 80, "#00FF00")
        page.loading = false
        verify(!find(page, "pagePlaceholder"))
        waitForRendering(page)
        expectPixel(grabImage(page), 300, 400, [0, 255, 0], "picture over the whole page")
    }

    // Highlights are placed in fractions of the page and drawn yellow (hits) or blue
    // (the selected hit and the selection) over the picture; rows come as arrays or models.
    function test_highlights_data() {
        return [
            { tag: "hit", rows: [{ x: 0, y: 0, width: 0.5, height: 0.25, active: false }],
              rect: [0, 0, 300, 200], colour: overWhite("#F6CD52", 0x66) },
            { tag: "selected hit", rows: [{ x: 0, y: 0, width: 0.5, height: 0.25, active: true }],
              rect: [0, 0, 300, 200], colour: overWhite("#9AA6EF", 0x70) },
            { tag: "selection pieces", rows: [{ x: 0.1, y: 0.5, width: 0.2, height: 0.05, active: true },
                                              { x: 0.3, y: 0.5, width: 0.25, height: 0.05, active: true }],
              rect: [180, 400, 150, 40], colour: overWhite("#9AA6EF", 0x70) },
            { tag: "none", rows: [], rect: null },
        ]
    }
    function test_highlights(data) {
        page.image = TestImages.solid(6, 8, "#FFFFFF")
        page.loading = false
        for (const asModel of [false, true]) {
            if (asModel) {
                const model = createTemporaryQmlObject("import QtQuick; ListModel {}", testCase)
                for (const row of data.rows) model.append(row)
                page.highlights = model
            } else {
                page.highlights = data.rows
            }
            const shown = findAll(page, "pageHighlight", [])
            compare(shown.length, data.rows.length, asModel ? "model" : "array")
            if (!data.rect) continue
            const last = shown[shown.length - 1]
            compare([last.x, last.y, last.width, last.height], data.rect)
            waitForRendering(page)
            const shot = grabImage(page)
            expectPixel(shot, data.rect[0] + 5, data.rect[1] + 5, data.colour, "inside the highlight")
            expectPixel(shot, data.rect[0] + data.rect[2] + 5, data.rect[1] + data.rect[3] + 5, [255, 255, 255],
                        "beside the highlight")
        }
        // A highlight follows the page's size without new rows.
        if (data.rect) {
            page.width = 300
            page.height = 400
            const last = findAll(page, "pageHighlight", []).pop()
            compare([last.x, last.y, last.width, last.height], data.rect.map(v => v / 2))
        }
    }

    // The frame: 2 px with key focus, or on the current page of a 2- or 4-page view.
    function test_focus_frame_data() {
        return [
            { tag: "1 page, current", perView: 1, current: true, focused: false, width: 0 },
            { tag: "1 page, focused", perView: 1, current: false, focused: true, width: 2 },
            { tag: "2 pages, current", perView: 2, current: true, focused: false, width: 2 },
            { tag: "2 pages, other", perView: 2, current: false, focused: false, width: 0 },
            { tag: "4 pages, current", perView: 4, current: true, focused: false, width: 2 },
            { tag: "4 pages, other focused", perView: 4, current: false, focused: true, width: 2 },
        ]
    }
    function test_focus_frame(data) {
        page.pagesPerView = data.perView
        page.current = data.current
        if (data.focused) find(page, "pageKeyArea").forceActiveFocus(Qt.TabFocusReason)
        const frame = find(page, "pageFocusFrame")
        compare(frame.border.width, data.width)
        page.darkMode = false
        verify(Qt.colorEqual(frame.border.color, "#9182BF"))
        page.darkMode = true
        verify(Qt.colorEqual(frame.border.color, "#B8ADE3"))
        // The page itself stays white in the dark theme.
        verify(Qt.colorEqual(page.color, "#FFFFFF"))
    }

    // Positions leave as fractions of the page, unclamped, with the 1-based page number.
    function test_left_press_drag_release() {
        find(page, "pageKeyArea").forceActiveFocus(Qt.TabFocusReason)
        mousePress(page, 300, 400, Qt.LeftButton)
        verify(keyScope.activeFocus, "a press moves focus to the key scope")
        verify(page.selectionDragging)
        compare(starts.count, 1)
        compare(Array.from(starts.signalArguments[0]), [12, 0.5, 0.5])
        mouseMove(page, 660, 200, -1, Qt.LeftButton)
        compare(drags.count, 1)
        fuzzyCompare(drags.signalArguments[0][1], 1.1, 1e-9)
        fuzzyCompare(drags.signalArguments[0][2], 0.25, 1e-9)
        mouseMove(page, -60, -80, -1, Qt.LeftButton)
        fuzzyCompare(drags.signalArguments[1][1], -0.1, 1e-9)
        fuzzyCompare(drags.signalArguments[1][2], -0.1, 1e-9)
        compare(clears.count, 0)
        mouseRelease(page, -60, -80, Qt.LeftButton)
        compare(clears.count, 1)
        compare(flagAtClear, true)
        verify(!page.selectionDragging)
        // Motion without a press raises nothing.
        mouseMove(page, 100, 100)
        compare(drags.count, 2)
        compare(find(page, "pagePointerArea").cursorShape, Qt.IBeamCursor)
    }

    function test_other_buttons_raise_only_the_clear_data() {
        return [{ tag: "right", button: Qt.RightButton }, { tag: "middle", button: Qt.MiddleButton }]
    }
    function test_other_buttons_raise_only_the_clear(data) {
        page.selectionDragging = true  // as if stuck from elsewhere: the release still ends it
        mousePress(page, 100, 100, data.button)
        mouseMove(page, 150, 150, -1, data.button)
        compare(starts.count, 0)
        compare(drags.count, 0)
        compare(clears.count, 0)
        mouseRelease(page, 150, 150, data.button)
        compare(clears.count, 1)
        verify(!page.selectionDragging)
    }

    // A press that the page loses (here: it is hidden mid-drag) ends like a release.
    function test_cancelled_press_clears() {
        mousePress(page, 100, 100, Qt.LeftButton)
        verify(page.selectionDragging)
        page.visible = false
        compare(clears.count, 1)
        compare(flagAtClear, true)
        verify(!page.selectionDragging)
        page.visible = true
        mouseRelease(page, 100, 100, Qt.LeftButton)
    }

    function test_keys_on_a_focused_page_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, goes: 1 },
            { tag: "Enter", key: Qt.Key_Enter, goes: 1 },
            { tag: "Space", key: Qt.Key_Space, goes: 1 },
            { tag: "letter a", key: Qt.Key_A, goes: 0 },
            { tag: "arrow", key: Qt.Key_Down, goes: 0 },
        ]
    }
    function test_keys_on_a_focused_page(data) {
        page.pageNumber = 3
        find(page, "pageKeyArea").forceActiveFocus(Qt.TabFocusReason)
        keyClick(data.key)
        compare(goes.count, data.goes)
        if (data.goes) compare(goes.signalArguments[0][0], 3)
        compare(keyScope.passedKeys, data.goes ? [] : [data.key])
    }

    // An accessibility client sees a button "PDF {n}페이지" whose one action focuses the
    // page and goes to it.
    function test_accessibility() {
        page.pageNumber = 3
        compare(AccessibilityProbe.name(page), "PDF 3페이지")
        compare(AccessibilityProbe.role(page), AccessibilityProbe.buttonRole())
        compare(AccessibilityProbe.actions(page), ["Press"])
        compare(AccessibilityProbe.state(page).focused, false)
        AccessibilityProbe.doAction(page, "Press")
        compare(AccessibilityProbe.state(page).focused, true)
        compare(goes.count, 1)
        compare(goes.signalArguments[0][0], 3)
        verify(find(page, "pageKeyArea").activeFocus)
        compare(find(page, "pageFocusFrame").border.width, 2)
    }

    // The natural size follows the picture's pixels, its height scaled to the page width.
    function test_natural_size() {
        compare([page.implicitWidth, page.implicitHeight], [0, 0])
        page.image = TestImages.solid(1200, 1700, "#FFFFFF")
        compare(page.implicitWidth, 1200)
        compare(page.implicitHeight, 1700 * 600 / 1200)
    }
}
