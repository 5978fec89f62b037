import QtQuick
import QtQuick.Window
import QtTest
import Pagix
import PagixTest
import "helpers"

// The tooltip of an icon button as the user and a screen reader meet it: when it comes,
// where it goes, how it looks, when it leaves.
UiTestCase {
    id: testCase
    name: "Tooltip"
    when: windowShown

    readonly property color background: "#00FF00"

    Window {
        id: win
        width: 400
        height: 300
        visible: true
        color: testCase.background
        property bool darkMode: false

        // Repaints every frame while it runs, as a blinking cursor or a spinner does.
        Rectangle {
            id: spinner
            x: 300; y: 200; width: 20; height: 20
            color: "#0000FF"
            RotationAnimation on rotation { id: spin; running: false; from: 0; to: 360; duration: 400; loops: Animation.Infinite }
        }

        Item {
            id: keyScope
            anchors.fill: parent
            focus: true
            Item { id: host; anchors.fill: parent }
        }
    }

    Component {
        id: buttonComponent
        IconButton { x: 50; y: 50; width: 32; height: 32; tooltip: "확대" }
    }

    // A button inside an owner that a Loader builds and removes, as the window does with
    // its banner, welcome screen and dialogs.
    Component {
        id: ownerComponent
        Loader {
            anchors.fill: parent
            sourceComponent: Item {
                IconButton { objectName: "ownedButton"; x: 50; y: 50; width: 32; height: 32; tooltip: "닫기" }
            }
        }
    }

    function makeButton(props) {
        const b = createTemporaryObject(buttonComponent, host, props || {})
        verify(b !== null)
        return b
    }

    function tipOf(b) { return findChild(b, "tooltipPopup") }
    function boxOf(b) { return findChild(b, "tooltipBox") }

    function showTip(b, px, py) {
        restOn(b, px, py)
        return boxOf(b)
    }

    function init() {
        win.darkMode = false
        win.width = 400
        win.height = 300
        host.visible = true
        host.opacity = 1
        mouseMove(keyScope, 395, 295)
        keyScope.forceActiveFocus()
    }

    // ---- The delay --------------------------------------------------------------

    function test_delay_is_half_a_second_and_counts_from_the_last_move() {
        const b = makeButton()
        compare(tooltipDelayOf(b).interval, 500)
        let shows = 0
        const count = () => { if (b.tooltipShown) ++shows }
        b.tooltipShownChanged.connect(count)
        // Ten moves, each where the count has stopped short of its end: each one counts
        // the delay again, and nothing comes meanwhile.
        for (let i = 0; i < 10; ++i) {
            tooltipDelayOf(b).stop()
            mouseMove(b, 4 + i * 2, 10)
            verify(tooltipDelayOf(b).running)
        }
        compare(shows, 0)
        // At rest it comes, once, by the timer itself.
        tryCompare(b, "tooltipShown", true, 3000)
        compare(shows, 1)
        // Moving on the shown tooltip neither restarts the count nor shows a second one.
        mouseMove(b, 20, 20)
        compare(tooltipDelayOf(b).running, false)
        compare(shows, 1)
        b.tooltipShownChanged.disconnect(count)
    }

    function test_repaints_under_a_resting_pointer_do_not_count_as_moves() {
        const b = makeButton()
        spin.running = true
        mouseMove(b, 10, 10)
        tryCompare(b, "tooltipShown", true, 3000)
        spin.running = false
        spinner.rotation = 0
    }

    function test_leaving_before_the_delay_shows_nothing_and_leaving_after_closes() {
        const b = makeButton()
        mouseMove(b, 10, 10)
        verify(tooltipDelayOf(b).running)
        mouseMove(keyScope, 300, 250)
        compare(tooltipDelayOf(b).running, false)
        compare(b.tooltipShown, false)

        showTip(b, 10, 10)
        mouseMove(keyScope, 300, 250)
        compare(b.tooltipShown, false)
        // Re-entering waits the full delay again.
        mouseMove(b, 12, 12)
        verify(tooltipDelayOf(b).running)
        compare(b.tooltipShown, false)
        runOutTooltipDelay(b)
        tryCompare(b, "tooltipShown", true, 3000)
    }

    function test_moving_to_a_neighbour_closes_the_first_before_the_second_comes() {
        const a = makeButton({ x: 50 })
        const c = makeButton({ x: 82, tooltip: "축소" })
        showTip(a, 10, 10)
        mouseMove(c, 10, 10)
        compare(a.tooltipShown, false)
        compare(c.tooltipShown, false)
        runOutTooltipDelay(c)
        tryCompare(c, "tooltipShown", true, 3000)
        compare(a.tooltipShown, false)
    }

    // A press holds the pointer grab, and Qt sends no hover meanwhile: leaving the
    // button in a drag still ends its hover, whatever the buttons do.
    function test_dragging_off_the_button_ends_its_hover_data() {
        return [
            { tag: "press before the delay, drag out, hold", shownFirst: false, release: false },
            { tag: "press before the delay, drag out, release", shownFirst: false, release: true },
            { tag: "tooltip shown, press, drag out, hold", shownFirst: true, release: false },
            { tag: "tooltip shown, press, drag out, release", shownFirst: true, release: true },
        ]
    }
    function test_dragging_off_the_button_ends_its_hover(data) {
        const b = makeButton()
        if (data.shownFirst) showTip(b, 10, 10)
        else mouseMove(b, 10, 10)
        mousePress(b, 10, 10)
        mouseMove(keyScope, 250, 200, -1, Qt.LeftButton)
        mouseMove(keyScope, 260, 210, -1, Qt.LeftButton)
        compare(b.tooltipShown, false)
        compare(tooltipDelayOf(b).running, false)
        compare(findChild(b, "iconButtonBody").color, Qt.color("#FFFFFF"))
        if (data.release) mouseRelease(keyScope, 260, 210)
        // Nothing comes past the delay, held or released: no count is running.
        compare(tooltipDelayOf(b).running, false)
        compare(b.tooltipShown, false)
        compare(findChild(win.contentItem, "tooltipLabel"), null)
        if (!data.release) mouseRelease(keyScope, 260, 210)
        compare(tooltipDelayOf(b).running, false)
        compare(b.tooltipShown, false)
        // Coming back counts as a fresh hover.
        mouseMove(b, 12, 12)
        verify(tooltipDelayOf(b).running)
        runOutTooltipDelay(b)
        tryCompare(b, "tooltipShown", true, 3000)
    }

    // ---- Size and place ---------------------------------------------------------

    function test_size_follows_the_text_data() {
        return [
            { tag: "short", text: "축소" },
            { tag: "long", text: "선택한 텍스트 복사" },
            { tag: "digits and hangul", text: "1장 보기" },
            { tag: "empty", text: "" },
        ]
    }

    function test_size_follows_the_text(data) {
        const b = makeButton({ tooltip: data.text })
        const box = showTip(b, 10, 10)
        const label = findChild(b, "tooltipLabel")
        const rich = findChild(b, "tooltipRichText")
        compare(label.text, data.text)
        compare(box.width, Math.ceil(label.implicitWidth) + 20)
        if (data.text === "") compare(box.width, 20)
        compare(box.height, Math.max(Math.ceil(label.implicitHeight) + 14, Math.ceil(rich.implicitHeight) + 12))
        // The text sits 10 px in and 7 px down, one line, never cut.
        const p = label.mapToItem(box, 0, 0)
        compare(p.x, 10)
        compare(p.y, 7)
        compare(label.width, box.width - 20)
        compare(label.height, box.height - 14)
        verify(label.width >= label.implicitWidth)
        compare(label.lineCount, 1)
        compare(label.font.pixelSize, 12)
        // The frame and the bubble cover the whole box; the styled line is inset 9 and 6.
        const bubble = findChild(b, "tooltipBubble")
        compare(bubble.width, box.width)
        compare(bubble.height, box.height)
        compare(rich.mapToItem(box, 0, 0).x, 9)
        compare(rich.mapToItem(box, 0, 0).y, 6)
        compare(rich.width, box.width - 18)
        compare(rich.text, "")
        // The empty styled line is measured in the window's default size.
        compare(rich.font.pixelSize, 14)
    }

    function test_placed_8_px_below_the_pointer_and_stays_there() {
        const b = makeButton({ x: 60, y: 40 })
        const box = showTip(b, 12, 14)
        let p = box.mapToItem(null, 0, 0)
        compare(p.x, 60 + 12)
        compare(p.y, 40 + 14 + 8)
        mouseMove(b, 25, 28)
        p = box.mapToItem(null, 0, 0)
        compare(p.x, 72)
        compare(p.y, 62)
        // A new size places it again, at the pointer of that moment.
        b.tooltip = "선택한 텍스트 복사"
        tryVerify(() => { const q = box.mapToItem(null, 0, 0); return q.x === 60 + 25 && q.y === 40 + 28 + 8 })
        compare(b.tooltipShown, true)
    }

    function test_kept_inside_the_window_flush_with_the_edge_data() {
        return [
            { tag: "right edge", bx: 380, by: 40, px: 16, py: 10, right: true, bottom: false },
            { tag: "bottom edge", bx: 60, by: 280, px: 10, py: 16, right: false, bottom: true },
            { tag: "bottom right corner", bx: 380, by: 280, px: 16, py: 16, right: true, bottom: true },
        ]
    }

    function test_kept_inside_the_window_flush_with_the_edge(data) {
        const b = makeButton({ x: data.bx, y: data.by, width: 20, height: 20, tooltip: "선택한 텍스트 복사" })
        const box = showTip(b, data.px, data.py)
        const p = box.mapToItem(null, 0, 0)
        if (data.right) compare(p.x + box.width, win.width)
        else compare(p.x, data.bx + data.px)
        if (data.bottom) compare(p.y + box.height, win.height)
        else compare(p.y, data.by + data.py + 8)
        // Moved back over the button, the box takes none of its hover: a move under
        // the box keeps the tooltip.
        const bp = b.mapToItem(null, 0, 0)
        const ux = Math.max(p.x, bp.x) + 1, uy = Math.max(p.y, bp.y) + 1
        verify(ux < bp.x + b.width && uy < bp.y + b.height && ux < p.x + box.width && uy < p.y + box.height)
        mouseMove(b, ux - bp.x, uy - bp.y)
        compare(b.tooltipShown, true)
        // Nor did the button lose its hover: that would have closed it and counted anew.
        compare(tooltipDelayOf(b).running, false)
        compare(b.tooltipShown, true)
    }

    function test_a_window_narrower_than_the_tooltip_starts_it_at_the_left_edge() {
        const b = makeButton({ x: 10, y: 10, tooltip: "아주 긴 도움말 텍스트 아주 긴 도움말 텍스트 아주 긴 도움말" })
        win.width = 200
        tryCompare(win.contentItem, "width", 200)
        const box = showTip(b, 10, 10)
        verify(box.width > win.width)
        const p = box.mapToItem(null, 0, 0)
        compare(p.x, 0)
        compare(p.y, 28)
    }

    // ---- Closing with the owner -------------------------------------------------

    function test_hiding_the_owner_closes_without_a_pointer_move_data() {
        return [
            { tag: "button hidden", hide: (b) => { b.visible = false } },
            { tag: "owner hidden", hide: (b) => { host.visible = false } },
            { tag: "owner faded out", hide: (b) => { host.opacity = 0 } },
        ]
    }

    function test_hiding_the_owner_closes_without_a_pointer_move(data) {
        // Shown: it closes at once.
        const b = makeButton()
        showTip(b, 10, 10)
        data.hide(b)
        compare(b.tooltipShown, false)
        compare(findChild(win.contentItem, "tooltipLabel"), null)

        // Waiting: the count stops, so nothing comes later.
        const w = makeButton({ x: 150 })
        init()
        mouseMove(w, 10, 10)
        verify(tooltipDelayOf(w).running)
        data.hide(w)
        compare(tooltipDelayOf(w).running, false)
        compare(w.tooltipShown, false)
        // Shown again, it still waits for the pointer.
        w.visible = true
        host.visible = true
        host.opacity = 1
        compare(w.tooltipShown, false)
    }

    function test_removing_the_owner_closes_the_tooltip() {
        const owner = createTemporaryObject(ownerComponent, host)
        const b = findChild(owner, "ownedButton")
        showTip(b, 10, 10)
        verify(findChild(win.contentItem, "tooltipLabel") !== null)
        owner.active = false
        // Nothing of it stays on screen, and no pointer move is needed.
        tryVerify(() => findChild(win.contentItem, "tooltipLabel") === null)
        owner.active = true
        const again = findChild(owner, "ownedButton")
        restOn(again, 12, 12)
        again.destroy()
        tryVerify(() => findChild(win.contentItem, "tooltipLabel") === null)
    }

    function test_removing_the_owner_while_waiting_shows_nothing() {
        const owner = createTemporaryObject(ownerComponent, host)
        const b = findChild(owner, "ownedButton")
        mouseMove(b, 10, 10)
        const delay = tooltipDelayOf(b)
        verify(delay.running)
        owner.active = false
        // Nothing comes past the delay: the popup went with its button. The removed button
        // lives on until its deletion; if its count is still there, it runs out now.
        if (delay.running) runOutTooltipDelay(b)
        compare(findChild(win.contentItem, "tooltipLabel"), null)
        compare(delay.running === true, false)
    }

    // ---- Look ---------------------------------------------------------------------

    function near(a, b, tolerance) {
        return Math.abs(a.r - b.r) * 255 <= tolerance && Math.abs(a.g - b.g) * 255 <= tolerance
               && Math.abs(a.b - b.b) * 255 <= tolerance
    }

    function test_appearance_data() {
        return [
            { tag: "light", dark: false, bubble: "#263442", text: "#FFFFFF" },
            { tag: "dark", dark: true, bubble: "#E6EBF5", text: "#263442" },
        ]
    }

    function test_appearance(data) {
        win.darkMode = data.dark
        const b = makeButton({ tooltip: "시계 방향 회전" })
        // Resting near the button's bottom puts the whole box over the bare window.
        const box = showTip(b, 10, 30)
        compare(findChild(b, "tooltipBubble").radius, 8)
        compare(box.radius, 4)
        compare(box.border.width, 1)
        waitForRendering(box)
        const shot = grabImage(keyScope)
        const o = box.mapToItem(keyScope, 0, 0)
        const w = box.width, h = box.height
        const bubbleColour = Qt.color(data.bubble)

        // The bubble fills the box between its rounded corners.
        for (const [x, y] of [[3, h / 2], [w - 4, h / 2], [w / 2, 2], [w / 2, h - 3]])
            verify(near(shot.pixel(o.x + x, o.y + y), bubbleColour, 1),
                   "bubble at " + x + "," + y + ": " + shot.pixel(o.x + x, o.y + y))

        // The text is drawn in the label colour: its strongest pixel lies close to it.
        const textColour = Qt.color(data.text)
        let best = 0, bestPixel = null
        for (let y = 7; y < h - 7; ++y) {
            for (let x = 10; x < w - 10; ++x) {
                const c = shot.pixel(o.x + x, o.y + y)
                const d = Math.abs(c.r - bubbleColour.r) + Math.abs(c.g - bubbleColour.g) + Math.abs(c.b - bubbleColour.b)
                if (d > best) { best = d; bestPixel = c }
            }
        }
        verify(bestPixel !== null && near(bestPixel, textColour, 60), "text pixel " + bestPixel)

        // At each corner the frame shows outside the bubble's curve: in the corner's
        // 3 x 3 pixels, one that is neither the bubble's colour nor the window beneath.
        for (const [x, y] of [[1, 1], [w - 2, 1], [1, h - 2], [w - 2, h - 2]]) {
            let frameSeen = false
            for (let dy = -1; dy <= 1; ++dy)
                for (let dx = -1; dx <= 1; ++dx) {
                    const c = shot.pixel(o.x + x + dx, o.y + y + dy)
                    if (!near(c, bubbleColour, 40) && !near(c, testCase.background, 40)) frameSeen = true
                }
            verify(frameSeen, "frame at corner " + x + "," + y)
        }

        // No shadow: right next to the box the window is untouched.
        for (const [x, y] of [[w + 1, h / 2], [w / 2, h + 1], [w + 1, h + 1]])
            verify(near(shot.pixel(o.x + x, o.y + y), testCase.background, 0), "outside " + x + "," + y)
    }

    function test_a_theme_switch_recolours_the_shown_tooltip() {
        const b = makeButton()
        const box = showTip(b, 10, 10)
        const bubble = findChild(b, "tooltipBubble")
        const label = findChild(b, "tooltipLabel")
        compare(bubble.color, Qt.color("#263442"))
        compare(label.color, Qt.color("#FFFFFF"))
        compare(box.color, Qt.color("#F0F0F0"))
        win.darkMode = true
        compare(bubble.color, Qt.color("#E6EBF5"))
        compare(label.color, Qt.color("#263442"))
        compare(box.color, Qt.color("#2C2C2C"))
        compare(b.tooltipShown, true)
    }

    // ---- What a screen reader reads -------------------------------------------

    function textNodes(name) {
        return AccessibilityProbe.nodes(win).filter(n => n.name === name && n.role === AccessibilityProbe.staticTextRole())
    }

    function test_screen_reader_reads_the_text_of_the_shown_tooltip() {
        const b = makeButton({ tooltip: "선택한 텍스트 복사" })
        compare(textNodes("선택한 텍스트 복사").length, 0)
        const before = AccessibilityProbe.nodes(win).length
        showTip(b, 10, 10)
        // One node more than before: a static text with the tooltip's text, nothing else.
        const nodes = AccessibilityProbe.nodes(win)
        compare(nodes.length, before + 1)
        const texts = textNodes("선택한 텍스트 복사")
        compare(texts.length, 1)
        compare(texts[0].invisible, false)
        // The button says the same, from the same source, and both follow a change.
        const buttons = nodes.filter(n => n.role === AccessibilityProbe.buttonRole())
        compare(buttons.map(n => n.name), ["선택한 텍스트 복사"])
        b.tooltip = "다음 페이지 묶음"
        compare(textNodes("다음 페이지 묶음").length, 1)
        compare(AccessibilityProbe.nodes(win).filter(n => n.role === AccessibilityProbe.buttonRole())[0].name,
                "다음 페이지 묶음")
        mouseMove(keyScope, 300, 250)
        compare(textNodes("다음 페이지 묶음").length, 0)
    }
}
