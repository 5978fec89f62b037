import QtQuick
import QtTest
import Pagix
import "helpers"

UiTestCase {
    id: testCase
    name: "MainWindowToolbar"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }
    Component {
        id: pagesComponent
        ListModel {
            ListElement { pageNumber: 1; x: 0; y: 0; width: 300; height: 400; image: ""; loading: true; current: true; highlights: 0 }
        }
    }

    function openWindow() { return showWindow(windowComponent, { state: { hasDocument: true } }) }

    function frameOf(win) { return find(win.contentItem, "documentFrame") }
    function pointNear(win) { mouseMove(frameOf(win), 200, frameOf(win).height - 40) }
    function pointAway(win) { mouseMove(frameOf(win), 200, 60) }

    function test_pointer_into_bottom_zone_reveals_and_leaving_hides_after_delay() {
        var win = openWindow()
        verify(!win.toolbarVisible)
        pointAway(win)
        verify(!win.pointerNearToolbar)
        verify(!win.toolbarRevealed)
        mouseMove(frameOf(win), 200, frameOf(win).height - 97)
        verify(!win.pointerNearToolbar)
        mouseMove(frameOf(win), 200, frameOf(win).height - 96)
        verify(win.pointerNearToolbar)
        verify(win.toolbarRevealed)
        verify(win.toolbarVisible)
        verify(!win.toolbarHideTimerRunning)
        pointAway(win)
        verify(win.toolbarHideTimerRunning)
        verify(win.toolbarVisible)
        tryCompare(win, "toolbarVisible", false, 3000)
        verify(!win.toolbarRevealed)
        verify(!win.toolbarHideTimerRunning)
    }

    // The toolbar's shadow is made only once the bar shows: not at start, not by an open
    // that leaves the bar hidden; it stays once made.
    function test_shadow_made_when_the_toolbar_first_shows() {
        var win = showWindow(windowComponent)
        pointAway(win)
        verify(find(win.contentItem, "toolbarShadow") === null)
        win.hasDocument = true
        verify(!win.toolbarVisible)
        verify(find(win.contentItem, "toolbarShadow") === null)
        pointNear(win)
        verify(win.toolbarVisible)
        var shadow = find(win.contentItem, "toolbarShadow")
        verify(shadow !== null)
        var toolbar = find(win.contentItem, "documentToolbar")
        compare([shadow.x, shadow.y, shadow.width, shadow.height],
                [-shadow.margin, 5 - shadow.margin, toolbar.width + 2 * shadow.margin, toolbar.height + 2 * shadow.margin])
        pointAway(win)
        tryCompare(win, "toolbarVisible", false, 3000)
        verify(find(win.contentItem, "toolbarShadow") === shadow)
    }

    // The reset of an open hides the toolbar; a pointer already resting in the zone
    // sends no new event, so the open itself reveals it.
    function test_an_open_with_the_pointer_resting_in_the_zone_reveals_data() {
        return [
            { tag: "first open, pointer there since start", reopen: false },
            { tag: "another document opened", reopen: true },
        ]
    }
    function test_an_open_with_the_pointer_resting_in_the_zone_reveals(data) {
        var win = showWindow(windowComponent)
        pointNear(win)
        verify(!win.toolbarVisible)
        if (data.reopen) {
            win.hasDocument = true
            verify(win.toolbarVisible)
            win.hasDocument = false
            verify(!win.toolbarVisible)
        }
        win.hasDocument = true
        verify(win.toolbarRevealed)
        verify(win.toolbarVisible)
        verify(!win.toolbarHideTimerRunning)
        // A click on a button's place reaches the button, not the page.
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "fitPage" })
        var fit = find(win.contentItem, "fitPageButton")
        verify(fit !== null)
        mouseClick(fit)
        compare(spy.count, 1)
        // It stays while the pointer stays: no count to hide it runs.
        verify(!win.toolbarHideTimerRunning)
        verify(win.toolbarVisible)
    }

    function test_coming_back_stops_the_count_and_leaving_again_restarts_it() {
        var win = openWindow()
        pointNear(win)
        pointAway(win)
        verify(win.toolbarHideTimerRunning)
        pointNear(win)
        verify(!win.toolbarHideTimerRunning)
        verify(win.toolbarRevealed)
        pointAway(win)
        verify(win.toolbarHideTimerRunning)
        tryCompare(win, "toolbarRevealed", false, 3000)
    }

    function test_leaving_the_frame_counts_as_leaving() {
        var win = openWindow()
        pointNear(win)
        verify(win.toolbarVisible)
        // Over the left rail: no longer over the frame at all.
        mouseMove(find(win.contentItem, "leftRail"), 20, 300)
        verify(!win.pointerNearToolbar)
        verify(win.toolbarHideTimerRunning)
    }

    function test_nothing_shows_without_document() {
        var win = showWindow(windowComponent)
        pointNear(win)
        verify(!win.toolbarVisible)
        compare(find(win.contentItem, "documentToolbar").opacity, 0)
        // Tab never lands on a control that cannot be seen.
        var toolbar = find(win.contentItem, "documentToolbar")
        for (var i = 0; i < 12; ++i) {
            keyClick(Qt.Key_Tab)
            verify(!toolbar.hasFocus)
        }
        verify(!win.toolbarVisible)
    }

    // The press flag of a text selection lasts from press to release.
    function test_selection_drag_hides_and_release_in_zone_shows_again() {
        var win = openWindow()
        pointNear(win)
        verify(win.toolbarVisible)
        win.selectionDragging = true
        verify(!win.toolbarVisible)
        verify(win.toolbarRevealed)
        win.selectionDragging = false
        verify(win.toolbarVisible)

        // While dragging, entering the zone does not reveal; releasing inside it does.
        pointAway(win)
        tryCompare(win, "toolbarRevealed", false, 3000)
        win.selectionDragging = true
        pointNear(win)
        verify(!win.toolbarRevealed)
        win.selectionDragging = false
        verify(win.toolbarRevealed)
        verify(win.toolbarVisible)
    }

    function test_page_press_sets_and_release_clears_the_drag_flag() {
        var win = openWindow()
        win.pages = createTemporaryObject(pagesComponent, testCase)
        var container = find(win.contentItem, "pagesContainer")
        tryVerify(function () { return container.children.length > 1 })
        var page = null
        for (var i = 0; i < container.children.length; ++i)
            if (container.children[i].pageNumber === 1) page = container.children[i]
        verify(page !== null)
        var starts = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "selectionStart" })
        mousePress(page, 50, 60)
        verify(win.selectionDragging)
        compare(starts.count, 1)
        compare(starts.signalArguments[0][0], 1)
        verify(win.keyScope.activeFocus)
        mouseRelease(page, 50, 60)
        verify(!win.selectionDragging)
        // A new model that drops the pressed page ends the drag as well.
        mousePress(page, 50, 60)
        verify(win.selectionDragging)
        win.pages = createTemporaryObject(pagesComponent, testCase)
        verify(!win.selectionDragging)
        mouseRelease(win.contentItem, 300, 300)
        verify(!win.selectionDragging)
    }

    function test_dialogs_hide_the_toolbar_and_return_focus_on_close_data() {
        return [{ tag: "about", property: "aboutDialogVisible" },
                { tag: "password", property: "passwordDialogVisible" }]
    }
    function test_dialogs_hide_the_toolbar_and_return_focus_on_close(data) {
        var win = openWindow()
        pointNear(win)
        verify(win.toolbarVisible)
        win[data.property] = true
        verify(!win.toolbarVisible)
        verify(!win.keyScope.activeFocus)
        verify(!win.keyScope.shortcutsEnabled)
        win[data.property] = false
        verify(win.toolbarVisible)
        verify(win.keyScope.activeFocus)
        verify(win.keyScope.shortcutsEnabled)
    }

    function test_document_change_hides_at_once_and_focuses_key_scope() {
        var win = openWindow()
        pointNear(win)
        verify(win.toolbarVisible)
        win.selectionDragging = true
        win.hasDocument = false
        verify(!win.toolbarRevealed)
        verify(!win.selectionDragging)
        find(win.contentItem, "themeToggleButton").takeFocus()
        win.hasDocument = true
        verify(win.keyScope.activeFocus)
        // The pointer still rests in the zone, so the open reveals the toolbar again.
        verify(win.toolbarRevealed)
        // An open that starts (document gone) leaves focus where it is.
        find(win.contentItem, "themeToggleButton").takeFocus()
        win.hasDocument = false
        verify(find(win.contentItem, "themeToggleButton").activeFocus)
    }

    // An open that starts hides the bars; focus held in one of them goes to the key
    // scope instead of staying on a control that can no longer be seen.
    function test_closing_document_moves_focus_out_of_hidden_bars_data() {
        return [
            { tag: "clicked toolbar button", focus: function (w) { mouseClick(find(w.contentItem, "openFileButton")) } },
            { tag: "page-number field", focus: function (w) { find(w.contentItem, "pageNumberField").forceActiveFocus() } },
            { tag: "search field", focus: function (w) { find(w.contentItem, "searchToggleButton").Accessible.pressAction() } },
            { tag: "clicked search-bar button", focus: function (w) {
                w.searchVisible = true
                mouseClick(find(w.contentItem, "nextResultButton"))
            } }
        ]
    }
    function test_closing_document_moves_focus_out_of_hidden_bars(data) {
        var win = openWindow()
        pointNear(win)
        data.focus(win)
        verify(!win.keyScope.activeFocus)
        win.hasDocument = false
        verify(win.keyScope.activeFocus)
        verify(!win.toolbarHasFocus)
        verify(!win.toolbarInUse)
    }

    function test_tab_into_toolbar_reveals_and_keeps_it_while_focused() {
        var win = openWindow()
        pointAway(win)
        verify(win.keyScope.activeFocus)
        var open = find(win.contentItem, "openFileButton")
        for (var i = 0; i < 20 && !open.activeFocus; ++i)
            keyClick(Qt.Key_Tab)
        verify(open.activeFocus)
        verify(open.keyboardFocused)
        verify(win.toolbarInUse)
        verify(win.toolbarVisible)
        verify(!win.toolbarHideTimerRunning)
        // Focus in the page-number field counts as use too.
        find(win.contentItem, "pageNumberField").forceActiveFocus()
        verify(win.toolbarInUse)
        verify(!win.toolbarHideTimerRunning)
        // Back on the key scope: the count runs and the toolbar goes.
        win.keyScope.forceActiveFocus()
        verify(win.toolbarHideTimerRunning)
        tryCompare(win, "toolbarRevealed", false, 3000)
    }

    function test_clicked_button_does_not_keep_toolbar_and_focus_returns() {
        var win = openWindow()
        pointNear(win)
        var zoomIn = find(win.contentItem, "zoomInButton")
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "zoomIn" })
        mouseClick(zoomIn)
        compare(spy.count, 1)
        verify(zoomIn.activeFocus)
        verify(win.toolbarHasFocus)
        verify(!win.toolbarInUse)
        pointAway(win)
        verify(win.toolbarHideTimerRunning)
        tryCompare(win, "toolbarRevealed", false, 3000)
        verify(win.keyScope.activeFocus)
    }

    function test_hidden_toolbar_takes_no_pointer_input() {
        var win = openWindow()
        var zoomIn = find(win.contentItem, "zoomInButton")
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "zoomIn" })
        win.selectionDragging = true
        pointNear(win)
        verify(!win.toolbarVisible)
        mouseClick(zoomIn)
        compare(spy.count, 0)
    }

    function test_first_report_carries_the_real_page_area() {
        var win = createTemporaryObject(windowComponent, null, { visible: true })
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "viewportResized" })
        tryCompare(spy, "count", 1)
        compare(spy.signalArguments[0][0], 1120 - 78 - 16)
        compare(spy.signalArguments[0][1], 820 - 54 - 16)
    }

    function test_resize_reports_frame_minus_16() {
        var win = createTemporaryObject(windowComponent, null, { visible: true })
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "viewportResized" })
        tryCompare(spy, "count", 1)
        spy.clear()
        // Both directions: one report per axis, both with the final size.
        win.width = 1000
        win.height = 700
        tryCompare(spy, "count", 2)
        for (var i = 0; i < 2; ++i) {
            compare(spy.signalArguments[i][0], 1000 - 78 - 16)
            compare(spy.signalArguments[i][1], 700 - 54 - 16)
        }
        spy.clear()
        win.height = 650
        tryCompare(spy, "count", 1)
        compare(spy.signalArguments[0][0], 906)
        compare(spy.signalArguments[0][1], 580)
        spy.clear()
        // The page area shrinks when the search bar opens and the thumbnail panel shows.
        win.hasDocument = true
        win.searchVisible = true
        tryCompare(spy, "count", 2)
        compare(spy.signalArguments[1][0], 906 - 162)
        compare(spy.signalArguments[1][1], 580 - 40)
        spy.clear()
        // Changes that leave the page area alone report nothing: the next report is the
        // one of the following resize alone.
        win.pageLayoutWidth = 5
        win.statusText = "x"
        win.searchVisible = true
        win.width = 980
        tryCompare(spy, "count", 1)
        compare(spy.signalArguments[0][0], 980 - 78 - 162 - 16)
        compare(spy.signalArguments[0][1], 540)
    }

    function test_new_spread_or_pages_per_view_scrolls_to_top_left() {
        var win = openWindow()
        win.pageLayoutWidth = 3000
        win.pageLayoutHeight = 4000
        var flick = find(win.contentItem, "pageFlick")
        flick.contentX = 500
        flick.contentY = 700
        win.spreadFirstPage = 1
        compare(flick.contentX, 500)
        win.spreadFirstPage = 3
        compare(flick.contentX, 0)
        compare(flick.contentY, 0)
        flick.contentX = 400
        flick.contentY = 300
        win.pagesPerView = 1
        compare(flick.contentY, 300)
        win.pagesPerView = 2
        compare(flick.contentX, 0)
        compare(flick.contentY, 0)
    }
}
