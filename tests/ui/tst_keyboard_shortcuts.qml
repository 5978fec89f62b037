import QtQuick
import QtTest
import Pagix
import "helpers"

// The window's shortcuts, driven by real key events on the window.
UiTestCase {
    id: testCase
    name: "KeyboardShortcuts"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }

    readonly property var callbacks: ["openFile", "copySelection", "zoomIn", "zoomOut", "nextPages", "previousPages"]

    function openWindow(withDocument) {
        var win = showWindow(windowComponent, {
            state: withDocument ? { hasDocument: true, pageCount: 9, currentPage: 4 } : {}, activate: true })
        verify(win.keyScope.activeFocus)
        return win
    }

    // One spy per shortcut callback; counts() gives them by name.
    function spyAll(win) {
        var spies = {}
        for (var i = 0; i < callbacks.length; ++i)
            spies[callbacks[i]] = createTemporaryObject(spyComponent, testCase, { target: win, signalName: callbacks[i] })
        return {
            counts: function () {
                var c = {}
                for (var name in spies) if (spies[name].count > 0) c[name] = spies[name].count
                return c
            }
        }
    }

    function focusSearchField(win) {
        win.searchVisible = true
        var field = find(win.contentItem, "searchField")
        field.forceActiveFocus()
        verify(field.activeFocus)
    }
    function focusPageField(win) {
        win.toolbarRevealed = true
        var field = find(win.contentItem, "pageNumberField")
        field.forceActiveFocus()
        verify(field.activeFocus)
    }

    // key, modifiers, whether a document is open, where the focus is, and the one
    // callback expected (none: the key is passed on).
    function test_key_to_callback_data() {
        var C = Qt.ControlModifier, S = Qt.ShiftModifier, N = Qt.NoModifier
        return [
            { tag: "Ctrl+O", key: Qt.Key_O, mods: C, doc: true, fires: "openFile" },
            { tag: "Ctrl+O no document", key: Qt.Key_O, mods: C, doc: false, fires: "openFile" },
            { tag: "Ctrl+Shift+O", key: Qt.Key_O, mods: C | S, doc: true, fires: "openFile" },
            { tag: "Ctrl+C", key: Qt.Key_C, mods: C, doc: true, fires: "copySelection" },
            { tag: "Ctrl+C no document", key: Qt.Key_C, mods: C, doc: false, fires: "copySelection" },
            { tag: "Ctrl++", key: Qt.Key_Plus, mods: C | S, doc: true, fires: "zoomIn" },
            { tag: "Ctrl+=", key: Qt.Key_Equal, mods: C, doc: true, fires: "zoomIn" },
            { tag: "Ctrl+= no document", key: Qt.Key_Equal, mods: C, doc: false, fires: "zoomIn" },
            { tag: "Ctrl+keypad +", key: Qt.Key_Plus, mods: C | Qt.KeypadModifier, doc: true, fires: "zoomIn" },
            { tag: "Ctrl+-", key: Qt.Key_Minus, mods: C, doc: true, fires: "zoomOut" },
            { tag: "Ctrl+- no document", key: Qt.Key_Minus, mods: C, doc: false, fires: "zoomOut" },
            { tag: "PageDown", key: Qt.Key_PageDown, mods: N, doc: true, fires: "nextPages" },
            { tag: "PageDown no document", key: Qt.Key_PageDown, mods: N, doc: false, fires: "nextPages" },
            { tag: "Right", key: Qt.Key_Right, mods: N, doc: true, fires: "nextPages" },
            { tag: "Ctrl+Right", key: Qt.Key_Right, mods: C, doc: true, fires: "nextPages" },
            { tag: "Shift+PageDown", key: Qt.Key_PageDown, mods: S, doc: true, fires: "nextPages" },
            { tag: "PageUp", key: Qt.Key_PageUp, mods: N, doc: true, fires: "previousPages" },
            { tag: "Left", key: Qt.Key_Left, mods: N, doc: true, fires: "previousPages" },
            { tag: "Alt+Left", key: Qt.Key_Left, mods: Qt.AltModifier, doc: false, fires: "previousPages" },
            // From a focused (clicked) button every key but Enter and Space comes through.
            { tag: "PageDown on a clicked button", key: Qt.Key_PageDown, mods: N, doc: true, focus: "button", fires: "nextPages" },
            // In a text field only the Control shortcuts other than copy come through.
            { tag: "Ctrl+O in search field", key: Qt.Key_O, mods: C, doc: true, focus: "search", fires: "openFile" },
            { tag: "Ctrl+= in page field", key: Qt.Key_Equal, mods: C, doc: true, focus: "page", fires: "zoomIn" },
            { tag: "Ctrl+- in search field", key: Qt.Key_Minus, mods: C, doc: true, focus: "search", fires: "zoomOut" },
            { tag: "Ctrl+C in search field", key: Qt.Key_C, mods: C, doc: true, focus: "search", fires: null },
            { tag: "Ctrl+C in page field", key: Qt.Key_C, mods: C, doc: true, focus: "page", fires: null },
            { tag: "PageDown in page field", key: Qt.Key_PageDown, mods: N, doc: true, focus: "page", fires: null },
            { tag: "PageUp in search field", key: Qt.Key_PageUp, mods: N, doc: true, focus: "search", fires: null },
            { tag: "Left in search field", key: Qt.Key_Left, mods: N, doc: true, focus: "search", fires: null },
            { tag: "Right in page field", key: Qt.Key_Right, mods: N, doc: true, focus: "page", fires: null },
            // Keys that mean nothing here.
            { tag: "O without Control", key: Qt.Key_O, mods: N, doc: true, fires: null },
            { tag: "= without Control", key: Qt.Key_Equal, mods: N, doc: true, fires: null },
            { tag: "Ctrl+X", key: Qt.Key_X, mods: C, doc: true, fires: null },
            { tag: "Home", key: Qt.Key_Home, mods: N, doc: true, fires: null },
            { tag: "Up", key: Qt.Key_Up, mods: N, doc: true, fires: null },
            { tag: "Escape with nothing to close", key: Qt.Key_Escape, mods: N, doc: true, fires: null },
            { tag: "F6 no document", key: Qt.Key_F6, mods: N, doc: false, fires: null },
            { tag: "Ctrl+F no document", key: Qt.Key_F, mods: C, doc: false, fires: null }
        ]
    }
    function test_key_to_callback(data) {
        var win = openWindow(data.doc)
        if (data.focus === "search") focusSearchField(win)
        if (data.focus === "page") focusPageField(win)
        if (data.focus === "button") {
            win.toolbarRevealed = true
            mouseClick(find(win.contentItem, "zoomInButton"))
        }
        var spies = spyAll(win)
        var before = spies.counts()
        var visibleBefore = win.searchVisible
        keyClick(data.key, data.mods)
        var after = spies.counts()
        for (var name in before) after[name] -= before[name]
        var expected = {}
        if (data.fires) expected[data.fires] = 1
        compare(JSON.stringify(after), JSON.stringify(expected))
        compare(win.searchVisible, visibleBefore)
        // Taken exactly when something fired, asked of the handler itself from the key scope
        // (in a text field a key the field passes on is judged the same way).
        if (!data.focus || data.focus === "button")
            compare(win.handleShortcut(data.key, data.mods), data.fires !== null)
    }

    function test_f6_reveals_toolbar_and_focuses_open_button_as_from_keyboard() {
        var win = openWindow(true)
        var open = find(win.contentItem, "openFileButton")
        // A click first, so that the flag has something to clear.
        win.toolbarRevealed = true
        mouseClick(open)
        verify(open.focusFromPointer)
        win.keyScope.forceActiveFocus()
        win.toolbarRevealed = false
        keyClick(Qt.Key_F6)
        verify(win.toolbarRevealed)
        verify(win.toolbarVisible)
        verify(open.activeFocus)
        verify(open.keyboardFocused)
        verify(win.toolbarInUse)
        // Enter on it now activates it, and does not reach the shortcuts.
        var opens = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "openFile" })
        keyClick(Qt.Key_Return)
        compare(opens.count, 1)
        // Tab goes on to the next control of the toolbar.
        keyClick(Qt.Key_Tab)
        verify(find(win.contentItem, "previousPageButton").activeFocus)
    }

    function test_f6_is_refused_without_document() {
        var win = openWindow(false)
        keyClick(Qt.Key_F6)
        verify(!win.toolbarRevealed)
        verify(win.keyScope.activeFocus)
        verify(!win.handleShortcut(Qt.Key_F6, Qt.NoModifier))
    }

    function test_ctrl_f_shows_the_bar_and_refocuses_the_field() {
        var win = openWindow(true)
        var field = find(win.contentItem, "searchField")
        keyClick(Qt.Key_F, Qt.ControlModifier)
        verify(win.searchVisible)
        compare(win.searchBarHeight, 40)
        verify(field.activeFocus)
        // Shown already: it only brings the caret back.
        win.toolbarRevealed = true
        mouseClick(find(win.contentItem, "zoomOutButton"))
        verify(!field.activeFocus)
        keyClick(Qt.Key_F, Qt.ControlModifier)
        verify(win.searchVisible)
        verify(field.activeFocus)
        // And from inside the field it keeps the focus there.
        keyClick(Qt.Key_F, Qt.ControlModifier | Qt.ShiftModifier)
        verify(field.activeFocus)
        verify(win.searchVisible)
    }

    // Each Escape closes one thing, the search bar first, and takes the focus home.
    function test_escape_closes_one_thing_at_a_time_data() {
        return [{ tag: "from search field", focus: "search" }, { tag: "from page field", focus: "page" },
                { tag: "from key scope", focus: "scope" }]
    }
    function test_escape_closes_one_thing_at_a_time(data) {
        var win = openWindow(true)
        win.searchVisible = true
        win.toolbarRevealed = true
        if (data.focus === "search") focusSearchField(win)
        if (data.focus === "page") focusPageField(win)
        keyClick(Qt.Key_Escape)
        verify(!win.searchVisible)
        verify(win.toolbarRevealed)
        verify(win.keyScope.activeFocus)
        if (data.focus === "page") {
            // Back in the page field: Escape acts from there too.
            focusPageField(win)
        }
        keyClick(Qt.Key_Escape)
        verify(!win.toolbarRevealed)
        verify(win.keyScope.activeFocus)
        verify(!win.handleShortcut(Qt.Key_Escape, Qt.NoModifier))
        // With the focus home, the page keys work at once.
        var next = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "nextPages" })
        keyClick(Qt.Key_PageDown)
        compare(next.count, 1)
    }

    // Without a document the bar is not shown, so Escape leaves the request standing
    // and the bar comes back with the next document.
    function test_escape_does_not_close_a_bar_that_is_not_shown() {
        var win = openWindow(false)
        win.searchVisible = true
        verify(!win.searchBarVisible)
        keyClick(Qt.Key_Escape)
        verify(win.searchVisible)
        verify(!win.handleShortcut(Qt.Key_Escape, Qt.NoModifier))
        win.hasDocument = true
        compare(win.searchBarHeight, 40)
    }

    function test_no_shortcut_while_a_dialog_is_shown_data() {
        return [{ tag: "about", property: "aboutDialogVisible" },
                { tag: "password", property: "passwordDialogVisible" }]
    }
    function test_no_shortcut_while_a_dialog_is_shown(data) {
        var win = openWindow(true)
        win.searchVisible = true
        var spies = spyAll(win)
        win[data.property] = true
        var keys = [[Qt.Key_PageDown, 0], [Qt.Key_Left, 0], [Qt.Key_O, Qt.ControlModifier],
                    [Qt.Key_C, Qt.ControlModifier], [Qt.Key_Equal, Qt.ControlModifier],
                    [Qt.Key_Minus, Qt.ControlModifier], [Qt.Key_F6, 0], [Qt.Key_F, Qt.ControlModifier]]
        for (var i = 0; i < keys.length; ++i) {
            keyClick(keys[i][0], keys[i][1])
            // Also where the focus stayed inside the window behind the dialog.
            verify(!win.handleShortcut(keys[i][0], keys[i][1]), "key " + keys[i][0])
        }
        verify(!win.handleShortcut(Qt.Key_Escape, 0))
        compare(JSON.stringify(spies.counts()), "{}")
        verify(win.searchVisible)
        verify(!win.toolbarRevealed)
        win[data.property] = false
        keyClick(Qt.Key_PageDown)
        compare(JSON.stringify(spies.counts()), JSON.stringify({ nextPages: 1 }))
    }

    // A focused button that its own activation disables leaves the focus where the
    // shortcuts still work.
    function test_button_disabled_by_its_own_press_leaves_the_shortcuts_working() {
        var win = openWindow(true)
        win.currentPage = 8
        win.nextPages.connect(function () { win.currentPage = win.currentPage + 1 })
        keyClick(Qt.Key_F6)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        var next = find(win.contentItem, "nextPageButton")
        verify(next.activeFocus)
        keyClick(Qt.Key_Return)
        compare(win.currentPage, 9)
        verify(!next.enabled)
        verify(win.keyScope.activeFocus)
        var previous = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "previousPages" })
        keyClick(Qt.Key_PageUp)
        compare(previous.count, 1)
    }

    // A press on the window where no control takes it brings the focus home from a field;
    // a press on a control gives the focus to that control.
    function test_press_outside_the_controls_focuses_the_key_scope_data() {
        return [
            { tag: "status line", target: "statusBar", x: 200, y: 11, home: true },
            { tag: "rail's gap", target: "railSpacer", x: 22, y: 100, home: true },
            { tag: "search bar's background", target: "searchStatusText", x: 50, y: 16, home: true },
            { tag: "a button", target: "themeToggleButton", x: 22, y: 20, home: false }
        ]
    }
    function test_press_outside_the_controls_focuses_the_key_scope(data) {
        var win = openWindow(true)
        focusSearchField(win)
        mousePress(find(win.contentItem, data.target), data.x, data.y)
        compare(win.keyScope.activeFocus, data.home)
        mouseRelease(find(win.contentItem, data.target), data.x, data.y)
        var next = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "nextPages" })
        keyClick(Qt.Key_PageDown)
        compare(next.count, 1)
    }

    // Enter or Space on a focused button activates the button alone.
    function test_enter_on_a_button_never_reaches_the_shortcuts() {
        var win = openWindow(true)
        win.toolbarRevealed = true
        var next = find(win.contentItem, "nextPageButton")
        mouseClick(next)
        var spies = spyAll(win)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter, Qt.KeypadModifier)
        keyClick(Qt.Key_Space)
        compare(JSON.stringify(spies.counts()), JSON.stringify({ nextPages: 3 }))
    }
}
