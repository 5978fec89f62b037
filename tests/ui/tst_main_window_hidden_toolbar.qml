import QtQuick
import QtTest
import Pagix
import PagixTest
import "helpers"

// The hidden document toolbar is neither drawn nor hit: pointer input at its place goes to
// the page beneath, and a screen reader does not see it showing.
UiTestCase {
    id: testCase
    name: "MainWindowHiddenToolbar"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }
    // One page larger than the frame, so that a page lies under the toolbar's place.
    Component {
        id: pagesComponent
        ListModel {
            ListElement { pageNumber: 1; x: 0; y: 0; width: 1400; height: 1400; image: ""; loading: true; current: true; highlights: 0 }
        }
    }

    function openWindow() {
        return showWindow(windowComponent, { state: function (win) {
            win.hasDocument = true
            win.pageCount = 3
            win.pageLayoutWidth = 1400
            win.pageLayoutHeight = 1400
            win.pages = createTemporaryObject(pagesComponent, win)
        } })
    }

    function spy(win, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: win, signalName: signalName })
    }

    // The centre of a toolbar button, in window coordinates.
    function centreOf(win, name) {
        var button = find(win.contentItem, name)
        return button.mapToItem(win.contentItem, button.width / 2, button.height / 2)
    }

    // The pointer rests at the button's place, then the toolbar is un-revealed (as Escape
    // does): the toolbar is hidden with the pointer over its place.
    function hideUnderPointer(win, name) {
        var p = centreOf(win, name)
        mouseMove(win.contentItem, p.x, p.y)
        verify(win.toolbarVisible)
        win.toolbarRevealed = false
        verify(!win.toolbarVisible)
        return p
    }

    function test_press_at_hidden_toolbar_reaches_the_page_data() {
        return [
            { tag: "zoom-in button", button: "zoomInButton", signal: "zoomIn" },
            { tag: "open-file button", button: "openFileButton", signal: "openFile" },
            { tag: "4-pages button", button: "fourPagesButton", signal: "setPagesPerView" }
        ]
    }
    function test_press_at_hidden_toolbar_reaches_the_page(data) {
        var win = openWindow()
        var p = hideUnderPointer(win, data.button)
        var selection = spy(win, "selectionStart")
        var command = spy(win, data.signal)
        mousePress(win.contentItem, p.x, p.y)
        compare(selection.count, 1)
        compare(selection.signalArguments[0][0], 1)
        verify(win.selectionDragging)
        mouseRelease(win.contentItem, p.x, p.y)
        compare(command.count, 0)
        // Shown, the toolbar takes the same click.
        win.toolbarRevealed = true
        verify(win.toolbarVisible)
        mouseClick(win.contentItem, p.x, p.y)
        compare(command.count, 1)
        compare(selection.count, 1)
    }

    function test_hidden_toolbar_takes_no_hover() {
        var win = openWindow()
        var p = hideUnderPointer(win, "zoomInButton")
        var body = find(find(win.contentItem, "zoomInButton"), "iconButtonBody")
        var touchArea = null
        for (var i = 0; i < body.children.length; ++i)
            if (body.children[i].hoverEnabled !== undefined && body.children[i].cursorShape !== undefined)
                touchArea = body.children[i]
        verify(touchArea !== null)
        mouseMove(win.contentItem, p.x + 1, p.y)
        verify(!touchArea.containsMouse)
        win.toolbarRevealed = true
        mouseMove(win.contentItem, p.x, p.y)
        verify(touchArea.containsMouse)
    }

    // Tab still reaches the hidden toolbar and so shows it; a screen reader sees it showing
    // only then.
    function test_tab_reveals_and_shows_it_to_screen_readers() {
        var win = openWindow()
        var body = find(win.contentItem, "toolbarBody")
        var open = find(win.contentItem, "openFileButton")
        compare(AccessibilityProbe.state(body).invisible, true)
        compare(AccessibilityProbe.state(open).invisible, true)
        for (var i = 0; i < 30 && !open.activeFocus; ++i) keyClick(Qt.Key_Tab)
        verify(open.activeFocus)
        verify(win.toolbarVisible)
        compare(AccessibilityProbe.state(body).invisible, false)
        compare(AccessibilityProbe.state(open).invisible, false)
        compare(AccessibilityProbe.state(open).focused, true)
    }
}
