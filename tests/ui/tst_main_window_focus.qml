import QtQuick
import QtTest
import Pagix
import PagixTest
import "helpers"

// Keyboard focus with real key events: it is always on a visible, enabled control or on
// the window's key scope, never on the root item or nowhere.
UiTestCase {
    id: testCase
    name: "MainWindowFocus"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }

    function openWindow() {
        var win = showWindow(windowComponent)
        verify(win.keyScope.activeFocus)
        return win
    }

    // The nearest item a screen reader sees for the focused item (the button or field).
    function accessibleOwner(item) {
        for (var it = item; it; it = it.parent)
            if (AccessibilityProbe.accessible(it)) return it
        return null
    }

    // Focus is where a user can see it: the key scope, or an enabled control that is shown.
    function checkFocusInPlace(win, context) {
        var item = win.activeFocusItem
        verify(item !== null, context + ": nothing focused")
        verify(item !== win.contentItem, context + ": focus on the root item")
        if (item === win.keyScope) return
        verify(item.visible && item.enabled, context + ": focus on a hidden or disabled item " + item)
        var owner = accessibleOwner(item)
        verify(owner !== null, context + ": focused item " + item + " has no accessible control")
        var state = AccessibilityProbe.state(owner)
        verify(!state.invisible, context + ": focused control " + owner.objectName + " not showing")
        verify(state.focused, context + ": focused control " + owner.objectName + " not reported focused")
    }

    function tabTo(win, target, backwards) {
        for (var i = 0; i < 60 && !inside(win.activeFocusItem, target); ++i)
            keyClick(Qt.Key_Tab, backwards ? Qt.ShiftModifier : Qt.NoModifier)
        verify(inside(win.activeFocusItem, target), "Tab never reached " + target.objectName)
    }

    // A control that loses its condition while it holds focus hands focus to the key scope.
    function test_focused_control_turning_disabled_data() {
        return [
            { tag: "Space on previous spread at the second spread", button: "previousPageButton", key: Qt.Key_Space,
              setup: function (w) { w.pageCount = 4; w.pagesPerView = 2; w.currentPage = 3; w.spreadFirstPage = 3 },
              signal: "previousPages", react: function (w) { w.currentPage = 1; w.spreadFirstPage = 1 } },
            { tag: "Enter on next page at the last page", button: "nextPageButton", key: Qt.Key_Return,
              setup: function (w) { w.pageCount = 2; w.currentPage = 1 },
              signal: "nextPages", react: function (w) { w.currentPage = 2 } },
            { tag: "search toggle when the document closes", button: "searchToggleButton", key: null,
              setup: function (w) {}, react: function (w) { w.hasDocument = false } }
        ]
    }
    function test_focused_control_turning_disabled(data) {
        var win = openWindow()
        win.hasDocument = true
        data.setup(win)
        var button = find(win.contentItem, data.button)
        tabTo(win, button)
        if (data.key !== null) {
            // The controller's answer to the key, as it arrives.
            win[data.signal].connect(function () { data.react(win) })
            keyClick(data.key)
        } else {
            data.react(win)
        }
        verify(!button.enabled)
        verify(win.keyScope.activeFocus, "focus on " + win.activeFocusItem)
        checkFocusInPlace(win, data.tag)
        // Tab goes on from the key scope.
        keyClick(Qt.Key_Tab)
        checkFocusInPlace(win, data.tag + ", next Tab")
        verify(win.activeFocusItem !== win.keyScope)
    }

    function test_focused_control_hidden_or_gone_data() {
        return [
            { tag: "search field when the bar is hidden", control: "searchField",
              setup: function (w) { w.searchVisible = true }, hide: function (w) { w.searchVisible = false } },
            { tag: "search field when the document closes", control: "searchField",
              setup: function (w) { w.searchVisible = true }, hide: function (w) { w.hasDocument = false } },
            { tag: "error banner button when the banner goes", control: "errorBannerCloseButton",
              setup: function (w) { w.errorText = "오류" }, hide: function (w) { w.errorText = "" } }
        ]
    }
    function test_focused_control_hidden_or_gone(data) {
        var win = openWindow()
        win.hasDocument = true
        data.setup(win)
        var control = null
        tryVerify(function () { control = find(win.contentItem, data.control); return control !== null })
        tabTo(win, control)
        data.hide(win)
        verify(win.keyScope.activeFocus, "focus on " + win.activeFocusItem)
    }

    // While a dialog is shown, focus that falls out of a control stays in the dialog: the
    // window does not pull it behind.
    function test_focus_falling_out_under_a_dialog_stays_in_it() {
        var win = openWindow()
        win.aboutDialogVisible = true
        var close = null
        tryVerify(function () { close = find(win.contentItem, "aboutCloseButton"); return close !== null })
        // The box moves no focus when it opens; Tab takes it to the close button.
        keyClick(Qt.Key_Tab)
        tryVerify(function () { return close.activeFocus })
        close.enabled = false
        var dialog = find(win.contentItem, "aboutDialogLoader")
        verify(inside(win.activeFocusItem, dialog), "focus on " + win.activeFocusItem)
        verify(!win.keyScope.activeFocus)
        win.aboutDialogVisible = false
        verify(win.keyScope.activeFocus)
    }

    // Tab and Shift+Tab all the way round: every stop is in place, the key scope is one of
    // them, and a toolbar control reached by Tab shows the toolbar.
    function test_tab_round_the_window_data() {
        return [
            { tag: "no document", document: false, backwards: false },
            { tag: "no document, backwards", document: false, backwards: true },
            { tag: "document", document: true, backwards: false },
            { tag: "document, backwards", document: true, backwards: true }
        ]
    }
    function test_tab_round_the_window(data) {
        var win = openWindow()
        if (data.document) {
            win.hasDocument = true
            win.pageCount = 9
            win.currentPage = 4
            win.searchVisible = true
        }
        var toolbar = find(win.contentItem, "documentToolbar")
        var stops = []
        var keyScopeStops = 0
        for (var i = 0; i < 60; ++i) {
            keyClick(Qt.Key_Tab, data.backwards ? Qt.ShiftModifier : Qt.NoModifier)
            var item = win.activeFocusItem
            checkFocusInPlace(win, "stop " + i)
            if (item === win.keyScope) {
                ++keyScopeStops
                continue
            }
            if (inside(item, toolbar)) verify(win.toolbarVisible, "toolbar hidden while " + item + " has focus")
            var owner = accessibleOwner(item)
            if (stops.indexOf(owner.objectName) < 0) stops.push(owner.objectName)
        }
        verify(keyScopeStops >= 2, "the key scope is no Tab stop")
        var expected = data.document
            ? ["thumbnailToggleButton", "searchToggleButton", "themeToggleButton", "aboutButton", "searchField",
               "runSearchButton", "previousResultButton", "nextResultButton", "closeSearchButton", "openFileButton",
               "previousPageButton", "pageNumberField", "nextPageButton", "zoomOutButton", "zoomInButton",
               "fitPageButton", "rotateButton", "copySelectionButton", "onePageButton", "twoPagesButton",
               "fourPagesButton"]
            : ["thumbnailToggleButton", "themeToggleButton", "aboutButton"]
        for (var k = 0; k < expected.length; ++k)
            verify(stops.indexOf(expected[k]) >= 0, expected[k] + " never reached: " + stops)
        if (!data.document) {
            verify(stops.indexOf("searchToggleButton") < 0, "disabled search toggle reached")
            for (var j = 0; j < stops.length; ++j)
                verify(!inside(find(win.contentItem, stops[j]), toolbar), "hidden toolbar reached: " + stops[j])
        }
    }
}
