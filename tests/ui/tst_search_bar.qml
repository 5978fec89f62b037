import QtQuick
import QtTest
import Pagix
import PagixTest
import "helpers"

UiTestCase {
    id: testCase
    name: "SearchBar"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }

    function openWindow() {
        return showWindow(windowComponent, { state: { hasDocument: true, searchVisible: true }, activate: true })
    }
    function spyOn(win, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: win, signalName: signalName })
    }

    // The controller's texts are shown as they come, as text and as accessible name.
    function test_status_shows_what_the_controller_writes_data() {
        return ["3 / 7 · 검색 중", "3 / 7", "검색 중…", "결과 없음", "검색 중단", "", "<b>1</b> / 2"].map(function (t) {
            return { tag: t === "" ? "empty" : t, status: t }
        })
    }
    function test_status_shows_what_the_controller_writes(data) {
        var win = openWindow()
        win.searchStatus = data.status
        var status = find(win.contentItem, "searchStatusText")
        compare(status.text, data.status)
        compare(status.Accessible.name, data.status)
        compare(status.textFormat, Text.PlainText)
        compare(status.width, 110)
        // Hidden and shown again, the status is as it was.
        win.searchVisible = false
        win.searchVisible = true
        compare(status.text, data.status)
    }

    // How a query leaves the field: Enter, keypad Enter or the run button.
    function test_submit_paths_data() {
        return [{ tag: "Return", how: "return" }, { tag: "keypad Enter", how: "enter" }, { tag: "run button", how: "button" }]
    }
    function test_submit_paths(data) {
        var win = openWindow()
        var field = find(win.contentItem, "searchField")
        var submits = spyOn(win, "submitSearch")
        keyClick(Qt.Key_F, Qt.ControlModifier)
        verify(field.activeFocus)
        keyClick(" ")
        keyClick("a")
        keyClick("b")
        if (data.how === "return") keyClick(Qt.Key_Return)
        else if (data.how === "enter") keyClick(Qt.Key_Enter, Qt.KeypadModifier)
        else mouseClick(find(win.contentItem, "runSearchButton"))
        compare(submits.count, 1)
        // Passed unchanged; trimming is the controller's.
        compare(submits.signalArguments[0][0], " ab")
        // The field keeps its text; Enter keeps the focus in it.
        compare(field.text, " ab")
        if (data.how !== "button") verify(field.activeFocus)
    }

    // A syllable still being composed is part of what is submitted.
    function test_submit_takes_the_syllable_being_composed_data() {
        return [{ tag: "Return", how: "return" }, { tag: "run button", how: "button" }]
    }
    function test_submit_takes_the_syllable_being_composed(data) {
        var win = openWindow()
        var field = find(win.contentItem, "searchField")
        var submits = spyOn(win, "submitSearch")
        field.forceActiveFocus()
        field.insert(0, "검색")
        field.cursorPosition = 1
        InputMethodHelper.compose(field, "한")
        compare(field.preeditText, "한")
        compare(field.text, "검색")
        if (data.how === "return") keyClick(Qt.Key_Return)
        else mouseClick(find(win.contentItem, "runSearchButton"))
        compare(submits.count, 1)
        compare(submits.signalArguments[0][0], "검한색")
    }

    // The field follows the controller's query until the user edits it; from then on it
    // keeps the user's text, also across a submit and the controller's trimmed write.
    function test_field_text_belongs_to_the_user_after_the_first_edit() {
        var win = openWindow()
        var field = find(win.contentItem, "searchField")
        win.searchQuery = "처음"
        compare(field.text, "처음")
        win.searchQuery = "다음"
        compare(field.text, "다음")
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        keyClick(" ")
        keyClick("x")
        keyClick(Qt.Key_Return)
        win.searchQuery = "x"
        compare(field.text, " x")
        // A new document's query does not reach it either, nor does hiding change it.
        win.hasDocument = false
        win.searchQuery = ""
        win.hasDocument = true
        compare(field.text, " x")
    }

    function test_result_buttons_raise_without_hits_and_keep_the_bar() {
        var win = openWindow()
        win.searchStatus = "결과 없음"
        var previous = spyOn(win, "previousSearchHit")
        var next = spyOn(win, "nextSearchHit")
        mouseClick(find(win.contentItem, "previousResultButton"))
        mouseClick(find(win.contentItem, "nextResultButton"))
        mouseClick(find(win.contentItem, "nextResultButton"))
        compare(previous.count, 1)
        compare(next.count, 2)
        verify(win.searchVisible)
        // Enter on a focused result button steps as well.
        keyClick(Qt.Key_Return)
        compare(next.count, 3)
    }

    function test_close_button_hides_and_page_keys_work_at_once() {
        var win = openWindow()
        var field = find(win.contentItem, "searchField")
        field.forceActiveFocus()
        keyClick("q")
        mouseClick(find(win.contentItem, "closeSearchButton"))
        verify(!win.searchVisible)
        compare(win.searchBarHeight, 0)
        verify(!find(win.contentItem, "searchBarWrapper").visible)
        verify(win.keyScope.activeFocus)
        var next = spyOn(win, "nextPages")
        keyClick(Qt.Key_PageDown)
        compare(next.count, 1)
        // Shown again, the typed text is still there.
        keyClick(Qt.Key_F, Qt.ControlModifier)
        compare(field.text, "q")
        verify(field.activeFocus)
    }

    // The request outlives the document: the bar goes with it and comes back with the next.
    function test_search_visible_survives_a_closed_document() {
        var win = openWindow()
        var field = find(win.contentItem, "searchField")
        var wrapper = find(win.contentItem, "searchBarWrapper")
        field.forceActiveFocus()
        keyClick("w")
        win.hasDocument = false
        verify(win.searchVisible)
        compare(win.searchBarHeight, 0)
        verify(!wrapper.visible)
        verify(!field.activeFocus)
        var toggle = find(win.contentItem, "searchToggleButton")
        compare(toggle.enabled, false)
        verify(toggle.checked)
        win.hasDocument = true
        compare(win.searchBarHeight, 40)
        verify(wrapper.visible)
        compare(field.text, "w")
    }

    // Geometry of the shown bar: 4 px above and below its 32 px cells.
    function test_bar_cells() {
        var win = openWindow()
        var bar = find(win.contentItem, "searchBar")
        compare(bar.height, 40)
        var names = ["searchField", "runSearchButton", "searchStatusText", "previousResultButton",
                     "nextResultButton", "closeSearchButton"]
        var x = 4
        for (var i = 0; i < names.length; ++i) {
            var cell = find(bar, names[i])
            var p = cell.mapToItem(bar, 0, 0)
            compare(p.x, x, names[i])
            compare(p.y, 4, names[i])
            compare(cell.height, 32, names[i])
            x += cell.width + 7
        }
        compare(x - 7 + 4, bar.width)
        verify(find(bar, "searchField").width >= 160)
        // The window's 14 px text size.
        compare(find(bar, "searchField").font.pixelSize, 14)
    }
}
