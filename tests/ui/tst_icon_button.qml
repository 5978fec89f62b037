import QtQuick
import QtQuick.Window
import QtTest
import Pagix
import "helpers"

UiTestCase {
    id: testCase
    name: "IconButton"
    when: windowShown

    readonly property string closeIcon: "qrc:/qt/qml/Pagix/icons/close.svg"

    Window {
        id: win
        width: 320
        height: 240
        visible: true
        property bool darkMode: false

        Item {
            id: keyScope
            anchors.fill: parent
            focus: true
            property var keys: []
            Keys.onPressed: (event) => { keys.push(event.key); event.accepted = true }

            // Input must pass through a tooltip box to whatever lies beneath it.
            MouseArea {
                id: underneath
                x: 0; y: 120; width: 320; height: 120
                property int clicks: 0
                onClicked: clicks++
            }
            Item { id: host; anchors.fill: parent }
        }
    }

    Component {
        id: buttonComponent
        IconButton {
            x: 50; y: 50; width: 32; height: 32
            tooltip: "확대"
        }
    }

    SignalSpy { id: clickSpy; signalName: "clicked" }

    function makeButton(props) {
        const b = createTemporaryObject(buttonComponent, host, props || {})
        verify(b !== null)
        clickSpy.clear()
        clickSpy.target = b
        return b
    }

    function findTooltip(b) { return findChild(b, "tooltipPopup") }

    function init() {
        win.darkMode = false
        keyScope.keys = []
        underneath.clicks = 0
        mouseMove(keyScope, 300, 10)
        win.requestActivate()
        tryCompare(win, "active", true)
        keyScope.forceActiveFocus()
        tryCompare(keyScope, "activeFocus", true)
    }

    function test_activation_keys_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, modifiers: Qt.NoModifier },
            { tag: "Enter", key: Qt.Key_Enter, modifiers: Qt.KeypadModifier },
            { tag: "Space", key: Qt.Key_Space, modifiers: Qt.NoModifier },
            { tag: "Shift+Enter", key: Qt.Key_Return, modifiers: Qt.ShiftModifier },
        ]
    }

    function test_activation_keys(data) {
        const b = makeButton()
        b.takeFocus()
        verify(b.activeFocus)
        keyPress(data.key, data.modifiers)
        compare(clickSpy.count, 1)
        keyRelease(data.key, data.modifiers)
        compare(clickSpy.count, 1)
        // Only a modifier key's own press may travel on.
        verify(keyScope.keys.every(k => k === Qt.Key_Shift), "keys " + keyScope.keys)
    }

    function test_click_focuses_from_pointer_and_a_letter_travels_on() {
        const b = makeButton()
        const body = findChild(b, "iconButtonBody")
        mouseClick(b, 16, 16)
        compare(clickSpy.count, 1)
        verify(b.activeFocus)
        compare(body.border.width, 2)
        compare(b.focusFromPointer, true)
        compare(b.keyboardFocused, false)

        keyClick(Qt.Key_A)
        compare(clickSpy.count, 1)
        compare(keyScope.keys, [Qt.Key_A])
        compare(b.keyboardFocused, true)
    }

    function test_tab_focus_is_keyboard_focus() {
        const first = makeButton({ x: 10 })
        const b = createTemporaryObject(buttonComponent, host, { x: 100 })
        // A click first, so that only the Tab can clear the pointer origin.
        mouseClick(b, 16, 16)
        compare(b.focusFromPointer, true)
        first.takeFocus()
        verify(first.activeFocus)
        keyClick(Qt.Key_Tab)
        verify(b.activeFocus)
        compare(b.keyboardFocused, true)
        compare(findChild(b, "iconButtonBody").border.width, 2)
    }

    function test_programmatic_focus_keeps_pointer_origin() {
        const b = makeButton()
        mouseClick(b, 16, 16)
        keyScope.forceActiveFocus()
        b.takeFocus()
        verify(b.activeFocus)
        compare(b.keyboardFocused, false)
    }

    function test_press_inside_release_outside_raises_nothing() {
        const b = makeButton()
        mousePress(b, 16, 16)
        mouseMove(b, 60, 60, -1, Qt.LeftButton)
        mouseRelease(b, 60, 60)
        compare(clickSpy.count, 0)
    }

    function test_double_click_is_two_clicks() {
        const b = makeButton()
        mouseDoubleClickSequence(b, 16, 16)
        compare(clickSpy.count, 2)
    }

    function test_accessibility() {
        const b = makeButton()
        compare(b.Accessible.role, Accessible.Button)
        compare(b.Accessible.name, "확대")
        b.Accessible.pressAction()
        compare(clickSpy.count, 1)
        verify(b.activeFocus)
        compare(b.keyboardFocused, true)
    }

    function test_disabled_button() {
        const b = makeButton({ enabled: false })
        const body = findChild(b, "iconButtonBody")
        compare(b.opacity, 0.38)

        mouseClick(b, 16, 16)
        compare(clickSpy.count, 0)
        verify(!b.activeFocus)
        b.takeFocus()
        verify(!b.activeFocus)
        b.Accessible.pressAction()
        compare(clickSpy.count, 0)
        verify(!b.activeFocus)

        // No hover colour, but the tooltip still comes after the delay.
        mouseMove(b, 10, 10)
        compare(body.color, Qt.color("#FFFFFF"))
        runOutTooltipDelay(b)
        tryCompare(b, "tooltipShown", true, 2000)
        compare(findTooltip(b).text, "확대")

        // An owner's binding of enabled keeps working.
        b.enabled = true
        compare(b.opacity, 1)
        mouseClick(b, 16, 16)
        compare(clickSpy.count, 1)
    }

    function test_disabled_button_is_skipped_by_tab() {
        const first = makeButton({ x: 10 })
        const off = createTemporaryObject(buttonComponent, host, { x: 60, enabled: false })
        const last = createTemporaryObject(buttonComponent, host, { x: 110 })
        first.takeFocus()
        keyClick(Qt.Key_Tab)
        verify(!off.activeFocus)
        verify(last.activeFocus)
    }

    function test_hover_delay_restarts_on_every_move() {
        const b = makeButton()
        // Keep moving, each move where the count has stopped short of its end: every move
        // counts it again, and no tooltip comes.
        for (let i = 0; i < 14; ++i) {
            tooltipDelayOf(b).stop()
            mouseMove(b, 4 + i * 2, 10)
            verify(tooltipDelayOf(b).running)
        }
        compare(b.tooltipShown, false)
        // At rest it appears.
        runOutTooltipDelay(b)
        tryCompare(b, "tooltipShown", true, 2000)
        // Moving (and clicking) inside keeps it.
        mouseMove(b, 20, 20)
        mouseClick(b, 20, 20)
        compare(b.tooltipShown, true)
        // Leaving closes it.
        mouseMove(b, -30, -30)
        compare(b.tooltipShown, false)
    }

    function test_tooltip_is_placed_below_the_pointer_and_stays() {
        const b = makeButton()
        b.takeFocus()
        restOn(b, 12, 14)
        const box = findChild(b, "tooltipBox")
        let p = box.mapToItem(b, 0, 0)
        compare(p.x, 12)
        compare(p.y, 22)
        // It never takes focus.
        verify(b.activeFocus)

        mouseMove(b, 20, 24)
        p = box.mapToItem(b, 0, 0)
        compare(p.x, 12)
        compare(p.y, 22)

        // A new size places it again, at the pointer.
        b.tooltip = "선택한 텍스트 복사"
        tryVerify(() => { const q = box.mapToItem(b, 0, 0); return q.x === 20 && q.y === 32 })
    }

    function test_tooltip_is_kept_inside_the_window() {
        const b = makeButton({ x: 280, y: 200 })
        restOn(b, 30, 30)
        const box = findChild(b, "tooltipBox")
        const p = box.mapToItem(null, 0, 0)
        verify(p.x + box.width <= win.width)
        verify(p.y + box.height <= win.height)
        verify(p.x >= 0 && p.y >= 0)
    }

    function test_tooltip_takes_no_input_and_leaves_escape() {
        const b = makeButton()
        b.takeFocus()
        restOn(b, 4, 4)
        const box = findChild(b, "tooltipBox")
        // Where the box covers the button, hover and clicks still reach the button.
        const c = box.mapToItem(b, 4, 10)
        verify(c.x < b.width && c.y < b.height)
        mouseMove(b, c.x, c.y)
        compare(b.tooltipShown, true)
        mouseClick(b, c.x, c.y)
        compare(clickSpy.count, 1)
        compare(findChild(b, "iconButtonBody").color, Qt.color("#EEF2F4"))
        // Escape is left to the window's key handler.
        keyClick(Qt.Key_Escape)
        compare(keyScope.keys, [Qt.Key_Escape])
        compare(b.tooltipShown, true)
    }

    function test_tooltip_box_lets_clicks_through_to_other_items() {
        const b = makeButton({ y: 100 })
        restOn(b, 10, 28)
        const box = findChild(b, "tooltipBox")
        const c = box.mapToItem(keyScope, box.width / 2, box.height / 2)
        verify(c.y > 120 + 2)
        // A press there (no move in between) lands on the area beneath the box.
        mousePress(keyScope, c.x, c.y)
        mouseRelease(keyScope, c.x, c.y)
        compare(underneath.clicks, 1)
    }

    function test_tooltip_closes_with_its_owner() {
        const b = makeButton()
        restOn(b, 10, 10)
        host.visible = false
        compare(b.tooltipShown, false)
        host.visible = true
        restOn(b, 12, 12)
        b.destroy()
        tryVerify(() => findChild(win.contentItem, "tooltipBox") === null)
    }

    function test_colours_data() {
        return [
            { tag: "normal light", checked: false, hover: false, dark: false, bg: "#FFFFFF", border: "#8B83B6", fg: "#3D494F" },
            { tag: "normal dark", checked: false, hover: false, dark: true, bg: "#303C4E", border: "#AFA8D3", fg: "#E5EBF5" },
            { tag: "hover light", checked: false, hover: true, dark: false, bg: "#EEF2F4", border: "#8B83B6", fg: "#3D494F" },
            { tag: "hover dark", checked: false, hover: true, dark: true, bg: "#435169", border: "#AFA8D3", fg: "#E5EBF5" },
            { tag: "checked light", checked: true, hover: false, dark: false, bg: "#282E31", border: "#8B83B6", fg: "#FFFFFF" },
            { tag: "checked dark", checked: true, hover: false, dark: true, bg: "#D8D1F4", border: "#AFA8D3", fg: "#302B42" },
            { tag: "checked hover light", checked: true, hover: true, dark: false, bg: "#282E31", border: "#8B83B6", fg: "#FFFFFF" },
            { tag: "checked hover dark", checked: true, hover: true, dark: true, bg: "#D8D1F4", border: "#AFA8D3", fg: "#302B42" },
        ]
    }

    function test_colours(data) {
        const b = makeButton({ checked: data.checked, icon: closeIcon })
        const body = findChild(b, "iconButtonBody")
        // The window's dark mode reaches the button, and a switch recolours at once.
        win.darkMode = !data.dark
        win.darkMode = data.dark
        if (data.hover)
            mouseMove(b, 5, 5)
        compare(body.color, Qt.color(data.bg))
        compare(body.border.color, Qt.color(data.border))
        compare(b.foreground, Qt.color(data.fg))
        compare(body.border.width, 0)
        compare(body.radius, 12)

        // The icon's drawn pixels take the foreground colour: the cross's centre is
        // covered by both strokes.
        const image = findChild(b, "buttonIconImage")
        waitForRendering(image)
        const c = image.mapToItem(keyScope, 10, 10)
        const shot = grabImage(keyScope)
        verify(Qt.colorEqual(shot.pixel(c.x, c.y), data.fg), "pixel " + shot.pixel(c.x, c.y))
    }

    function test_icon_placement_data() {
        return [
            { tag: "toolbar 32", w: 32, h: 32, x: 6, y: 6 },
            { tag: "open file 40x32", w: 40, h: 32, x: 10, y: 6 },
            { tag: "rail 44x40", w: 44, h: 40, x: 12, y: 10 },
            { tag: "pages 32x28", w: 32, h: 28, x: 6, y: 4 },
        ]
    }

    function test_icon_placement(data) {
        const b = makeButton({ width: data.w, height: data.h, icon: closeIcon })
        const image = findChild(b, "buttonIconImage")
        verify(image !== null)
        const p = image.mapToItem(b, 0, 0)
        compare(p.x, data.x)
        compare(p.y, data.y)
        compare(image.width, 20)
        compare(image.height, 20)
        compare(findChild(b, "buttonIcon").height, data.h)
        compare(findChild(b, "buttonLabel"), null)
    }

    function test_label_only_is_centred() {
        const b = makeButton({ width: 32, height: 28, label: "2", contentPadding: 10 })
        const label = findChild(b, "buttonLabel")
        verify(label !== null)
        compare(findChild(b, "buttonIcon"), null)
        compare(label.font.pixelSize, 13)
        compare(label.color, b.foreground)
        compare(label.height, 28)
        const p = label.mapToItem(b, 0, 0)
        fuzzyCompare(p.x + label.width / 2, 16, 0.01)
        compare(label.width, label.implicitWidth)
        verify(p.x >= 10)
    }

    function test_icon_and_label_form_one_centred_group() {
        const b = makeButton({ width: 200, height: 32, icon: closeIcon, label: "닫기", contentPadding: 10 })
        const icon = findChild(b, "buttonIcon")
        const label = findChild(b, "buttonLabel")
        const ix = icon.mapToItem(b, 0, 0).x
        const lx = label.mapToItem(b, 0, 0).x
        compare(lx, ix + 26)
        fuzzyCompare(ix + (20 + 6 + label.width) / 2, 100, 0.01)
    }

    function test_missing_icon_takes_no_room() {
        const b = makeButton({ icon: "qrc:/qt/qml/Pagix/icons/no-such-icon.svg", label: "1" })
        compare(findChild(b, "buttonIcon"), null)
        const label = findChild(b, "buttonLabel")
        fuzzyCompare(label.mapToItem(b, 0, 0).x + label.width / 2, 16, 0.01)
        b.icon = closeIcon
        verify(findChild(b, "buttonIcon") !== null)
        b.icon = ""
        tryVerify(() => findChild(b, "buttonIcon") === null)
    }

    function test_natural_size_data() {
        return [
            { tag: "empty", props: {}, w: 8 },
            { tag: "icon", props: { icon: closeIcon }, w: 28, h: 20 },
            { tag: "icon and label", props: { icon: closeIcon, label: "닫기", contentPadding: 10 }, w: -1 },
        ]
    }

    function test_natural_size(data) {
        const b = makeButton(data.props)
        if (data.w >= 0) compare(b.implicitWidth, data.w)
        else compare(b.implicitWidth, 20 + 20 + 6 + findChild(b, "buttonLabel").implicitWidth)
        if (data.h !== undefined) compare(b.implicitHeight, data.h)
    }

    function test_icon_swap_keeps_its_element() {
        const b = makeButton({ icon: "qrc:/qt/qml/Pagix/icons/moon.svg" })
        const cell = findChild(b, "buttonIcon")
        b.icon = "qrc:/qt/qml/Pagix/icons/sun.svg"
        compare(findChild(b, "buttonIcon"), cell)
        compare(findChild(b, "buttonIconImage").source, b.icon)
    }

    function test_plain_box_without_content() {
        const b = makeButton()
        compare(findChild(b, "buttonIcon"), null)
        compare(findChild(b, "buttonLabel"), null)
        mouseClick(b, 16, 16)
        compare(clickSpy.count, 1)
    }
}
