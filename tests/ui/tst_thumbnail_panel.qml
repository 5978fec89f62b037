import QtQuick
import QtQuick.Window
import QtTest
import Pagix
import PagixTest
import "helpers"

UiTestCase {
    id: testCase
    name: "ThumbnailPanel"
    when: windowShown

    Window {
        id: win
        width: 400
        height: 700
        visible: true
        color: "#EDF4F5"

        Item {
            id: keyScope
            anchors.fill: parent
            focus: true
            property var passedKeys: []
            Keys.onPressed: (event) => passedKeys.push(event.key)
        }
    }

    Component {
        id: panelComponent
        ThumbnailPanel { x: 10; y: 10; height: 637 }
    }
    Component { id: spyComponent; SignalSpy { signalName: "thumbnailClicked" } }

    function initTestCase() {
        win.requestActivate()
        tryVerify(() => win.active)
    }

    function init() {
        keyScope.forceActiveFocus()
        keyScope.passedKeys = []
    }

    function cards(panel) {
        const stack = find(panel, "thumbnailStack")
        const out = []
        for (let i = 0; i < stack.children.length; ++i)
            if (stack.children[i].pageNumber !== undefined) out.push(stack.children[i])
        return out
    }
    function rows(n, current, image) {
        const out = []
        for (let i = 0; i < n; ++i)
            out.push({ image: image ? image(i) : TestImages.null(), pageNumber: i + 1, current: i + 1 === current })
        return out
    }
    function make(props) {
        const panel = createTemporaryObject(panelComponent, keyScope, props)
        const spy = createTemporaryObject(spyComponent, testCase, { target: panel })
        return { panel: panel, spy: spy }
    }
    function rectIn(item, root) {
        const p = item.mapToItem(root, 0, 0)
        return [p.x, p.y, item.width, item.height]
    }

    function test_header_data() {
        return [
            { tag: "1 page", count: 1, text: "페이지  ·  1" },
            { tag: "12 pages", count: 12, text: "페이지  ·  12" },
            { tag: "1234 pages", count: 1234, text: "페이지  ·  1234" },
        ]
    }
    function test_header(data) {
        const s = make({ pageCount: data.count, thumbnails: [] })
        const header = find(s.panel, "thumbnailHeader")
        compare(header.text, data.text)
        compare(AccessibilityProbe.name(header), data.text)
        compare(rectIn(header, s.panel), [0, 0, 150, 27])
        compare(header.font.pixelSize, 12)
        verify(Qt.colorEqual(header.color, "#6D7B82"))
        s.panel.darkMode = true
        verify(Qt.colorEqual(header.color, "#A9B6CB"))
    }

    // Cards 144 x 150, 161 apart from the top; the list scrolls only when they do not fit.
    function test_stack_layout_data() {
        return [
            { tag: "empty", n: 0, content: 600, scrolls: false },
            { tag: "three rows", n: 3, content: 600, scrolls: false, stack: 472 },
            { tag: "eight rows", n: 8, content: 1277, scrolls: true, stack: 1277 },
        ]
    }
    function test_stack_layout(data) {
        const s = make({ pageCount: 8, thumbnails: rows(data.n, 1) })
        const list = find(s.panel, "thumbnailList")
        compare(s.panel.width, 150)
        compare(rectIn(list, s.panel), [0, 37, 150, 600])
        compare(list.contentHeight, data.content)
        compare(list.contentWidth, 150)
        const shown = cards(s.panel)
        compare(shown.length, data.n)
        for (let i = 0; i < shown.length; ++i)
            compare(rectIn(shown[i], find(s.panel, "thumbnailStack")), [0, 161 * i, 144, 150])
        if (data.stack) compare(find(s.panel, "thumbnailStack").height, data.stack)
        compare(find(s.panel, "thumbnailScrollBar").size < 1, data.scrolls)
        if (data.scrolls) {
            list.contentY = 10000
            list.returnToBounds()
            tryCompare(list, "contentY", 677)
        }
    }

    // The smallest panel leaves a 50 px list.
    function test_smallest_panel() {
        const s = make({ pageCount: 3, thumbnails: rows(3, 1), height: 87 })
        compare(find(s.panel, "thumbnailList").height, 50)
    }

    // A thumbnail is shown whole inside its 116 x 97 box, centred; a missing one leaves
    // the box empty and the card as it is.
    function test_picture_fit_data() {
        return [
            { tag: "portrait", w: 85, h: 120, rect: [14 + (116 - 85 * 97 / 120) / 2, 14, 85 * 97 / 120, 97] },
            { tag: "very wide", w: 400, h: 100, rect: [14, 14 + (97 - 29) / 2, 116, 29] },
            { tag: "very tall", w: 50, h: 1000, rect: [14 + (116 - 4.85) / 2, 14, 4.85, 97] },
            { tag: "missing", w: 0, h: 0, rect: [14 + 58, 14 + 48.5, 0, 0] },
        ]
    }
    function test_picture_fit(data) {
        const image = data.w ? TestImages.solid(data.w, data.h, "#FF0000") : TestImages.null()
        const s = make({ pageCount: 1, thumbnails: [{ image: image, pageNumber: 1, current: false }] })
        const card = cards(s.panel)[0]
        const r = rectIn(find(card, "thumbnailPicture"), card)
        for (let i = 0; i < 4; ++i) fuzzyCompare(r[i], data.rect[i], 0.01)
        compare(rectIn(find(card, "thumbnailBox"), card), [14, 14, 116, 97])
        compare(rectIn(find(card, "thumbnailLabel"), card), [14, 119, 116, 17])
        compare(card.height, 150)
    }

    // The current card: 1 px border, and in the dark theme a lighter card. No hover,
    // press or focus look.
    function test_card_colours_data() {
        return [
            { tag: "light current", dark: false, current: true, bg: "#FFFFFF", border: 1 },
            { tag: "light other", dark: false, current: false, bg: "#FFFFFF", border: 0 },
            { tag: "dark current", dark: true, current: true, bg: "#3B495E", border: 1 },
            { tag: "dark other", dark: true, current: false, bg: "#2C394C", border: 0 },
        ]
    }
    function test_card_colours(data) {
        const s = make({ pageCount: 2, darkMode: data.dark, thumbnails: rows(2, data.current ? 1 : 2) })
        const card = cards(s.panel)[0]
        const look = () => [card.color.toString(), card.border.width, card.border.color.toString()]
        verify(Qt.colorEqual(card.color, data.bg))
        compare(card.border.width, data.border)
        verify(Qt.colorEqual(card.border.color, data.dark ? "#ABB0CA" : "#A4B3BC"))
        verify(Qt.colorEqual(find(card, "thumbnailLabel").color, data.dark ? "#A9B6CB" : "#6D7B82"))
        compare(card.radius, 22)
        const before = look()
        mouseMove(card, 20, 20)
        mousePress(card, 20, 20)
        compare(look(), before)
        mouseRelease(card, 20, 20)
        compare(look(), before)
        verify(card.keyFocused)
        compare(look(), before)
    }

    // A click (which focuses the card), Enter or Space on it, or the accessibility
    // action goes to its page; other keys reach the window.
    function test_activation_data() {
        return [
            { tag: "click", act: (c) => mouseClick(c), count: 1, focused: true },
            { tag: "Return", act: (c) => { find(c, "thumbnailKeyArea").forceActiveFocus(); keyClick(Qt.Key_Return) }, count: 1, focused: true },
            { tag: "Enter", act: (c) => { find(c, "thumbnailKeyArea").forceActiveFocus(); keyClick(Qt.Key_Enter) }, count: 1, focused: true },
            { tag: "click then Space", act: (c) => { mouseClick(c); keyClick(Qt.Key_Space) }, count: 2, focused: true },
            { tag: "arrow", act: (c) => { find(c, "thumbnailKeyArea").forceActiveFocus(); keyClick(Qt.Key_Down) }, count: 0,
              focused: true, passed: Qt.Key_Down },
            { tag: "accessibility", act: (c) => AccessibilityProbe.doAction(c, "Press"), count: 1, focused: false },
        ]
    }
    function test_activation(data) {
        const s = make({ pageCount: 3, thumbnails: rows(3, 1) })
        const card = cards(s.panel)[1]
        compare(AccessibilityProbe.name(card), "페이지 2")
        compare(AccessibilityProbe.name(find(card, "thumbnailLabel")), "2")
        compare(AccessibilityProbe.actions(card), ["Press"])
        data.act(card)
        compare(s.spy.count, data.count)
        for (let i = 0; i < data.count; ++i) compare(s.spy.signalArguments[i][0], 2)
        compare(card.keyFocused, data.focused)
        compare(AccessibilityProbe.state(card).focused, data.focused)
        compare(keyScope.activeFocus, !data.focused)
        compare(keyScope.passedKeys, data.passed ? [data.passed] : [])
    }

    // The list moves only by the user's scrolling: not when the current page moves, nor
    // when rows change or Tab reaches a card below the fold.
    function test_never_scrolls_by_itself() {
        const s = make({ pageCount: 8, thumbnails: rows(8, 1) })
        const list = find(s.panel, "thumbnailList")
        compare(list.contentY, 0)
        s.panel.thumbnails = rows(8, 8)
        compare(list.contentY, 0)
        find(cards(s.panel)[7], "thumbnailKeyArea").forceActiveFocus(Qt.TabFocusReason)
        wait(0)
        compare(list.contentY, 0)
        list.contentY = 300
        s.panel.thumbnails = rows(8, 2, (i) => TestImages.solid(10, 14, "#00FF00"))
        compare(list.contentY, 300)
    }

    // Rows changed in place update their cards; the cards stay the same objects.
    function test_rows_update_in_place() {
        const model = createTemporaryQmlObject("import PagixTest; TestRowsModel {}", testCase)
        model.reset(rows(3, 1))
        const s = make({ pageCount: 3, thumbnails: model })
        const before = cards(s.panel)
        compare(before.length, 3)
        verify(before[0].current)
        model.setRow(0, { current: false })
        model.setRow(2, { current: true, image: TestImages.solid(30, 40, "#00FF00") })
        const after = cards(s.panel)
        for (let i = 0; i < 3; ++i) verify(after[i] === before[i])
        verify(!after[0].current && after[2].current)
        compare(find(after[2], "thumbnailPicture").implicitWidth, 30)
    }
}
