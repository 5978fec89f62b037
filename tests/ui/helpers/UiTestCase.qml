import QtQuick
import QtTest

// The TestCase of the UI tests, with the helpers they share: finding items by name,
// opening a window in a given state, and driving an icon button's tooltip delay.
TestCase {
    id: uiTestCase

    // The first item or object below `item` (itself included) for which `test` holds.
    // Walks `data`, so non-visual objects such as timers and popups are found too.
    function findWhere(item, test) {
        if (test(item)) return item
        const kids = item.data || []
        for (let i = 0; i < kids.length; ++i) {
            const hit = findWhere(kids[i], test)
            if (hit) return hit
        }
        return null
    }

    function find(item, name) { return findWhere(item, (i) => i.objectName === name) }

    // Everything below `item` called `name`, appended to `out`.
    function findAll(item, name, out) {
        if (item.objectName === name) out.push(item)
        const kids = item.data || []
        for (let i = 0; i < kids.length; ++i) findAll(kids[i], name, out)
        return out
    }

    function inside(item, container) {
        for (let p = item; p; p = p.parent)
            if (p === container) return true
        return false
    }

    function rgb(p) { return [Math.round(p.r * 255), Math.round(p.g * 255), Math.round(p.b * 255)] }
    function hex(c) { return [c.r, c.g, c.b].map(v => Math.round(v * 255)) }

    // Shows a window made from `component` and waits for its first frame. Options:
    // `properties` are given at creation; `state` (an object of properties, or a function
    // of the window) is set before the first frame; `activate` waits for the window to be
    // active after the first frame, or with "first" before the state is set, as the
    // controller does, so dialogs take the focus: then the window shows a frame first, and
    // another one only if the state changes something (none would come otherwise, and
    // waiting for it would only run into the time-out).
    function showWindow(component, options) {
        const o = options || {}
        const win = createTemporaryObject(component, null, Object.assign({ visible: true }, o.properties))
        verify(win !== null)
        let changed = true
        if (o.activate === "first") {
            waitForRendering(win.contentItem)
            win.requestActivate()
            tryCompare(win, "active", true)
            changed = typeof o.state === "function"
        }
        if (typeof o.state === "function") {
            o.state(win)
        } else {
            for (const key in o.state) {
                if (win[key] !== o.state[key]) changed = true
                win[key] = o.state[key]
            }
        }
        if (changed) waitForRendering(win.contentItem)
        if (o.activate === true) {
            win.requestActivate()
            tryCompare(win, "active", true)
        }
        return win
    }

    // An icon button's tooltip delay, driven instead of waited for: the count must be
    // running, and it runs out now, as its timer would.
    function tooltipDelayOf(button) { return findChild(button, "tooltipDelay") }
    function runOutTooltipDelay(button) {
        const delay = tooltipDelayOf(button)
        verify(delay !== null)
        verify(delay.running, "the tooltip delay is counting")
        delay.stop()
        delay.triggered()
    }

    // The pointer comes to rest on `button` at (x, y) until its tooltip shows.
    function restOn(button, x, y) {
        mouseMove(button, x, y)
        runOutTooltipDelay(button)
        tryCompare(button, "tooltipShown", true, 3000)
    }
}
