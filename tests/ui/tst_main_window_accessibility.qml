import QtQuick
import QtTest
import Pagix
import PagixTest
import "helpers"

// What a screen reader reads of the window, through Qt's accessibility interfaces (the
// ones the AT-SPI bridge asks): roles, names, enabled and shown states, actions, and the
// text fields' value and selection.
UiTestCase {
    id: testCase
    name: "MainWindowAccessibility"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }

    function openWindow() { return showWindow(windowComponent) }

    // The 28 accessible elements: role, name, when enabled, and which part of the window
    // they belong to (a hidden part's elements do not report showing).
    readonly property var elements: {
        var B = Accessible.Button, T = Accessible.StaticText, G = Accessible.Grouping, E = Accessible.EditableText
        var always = function (w) { return true }
        return [
            ["thumbnailToggleButton", B, "썸네일 패널 전환", always, "rail"],
            ["searchToggleButton", B, "문서에서 검색", function (w) { return w.hasDocument }, "rail"],
            ["themeToggleButton", B, function (w) { return w.darkMode ? "라이트 모드로 전환" : "다크 모드로 전환" }, always, "rail"],
            ["aboutButton", B, "앱 정보", always, "rail"],
            ["searchField", E, "문서에서 검색", always, "search"],
            ["searchStatusText", T, function (w) { return w.searchStatus }, always, "search"],
            ["runSearchButton", B, "검색 실행", always, "search"],
            ["previousResultButton", B, "이전 검색 결과", always, "search"],
            ["nextResultButton", B, "다음 검색 결과", always, "search"],
            ["closeSearchButton", B, "검색 닫기", always, "search"],
            ["toolbarBody", G, "문서 도구 모음", always, "toolbar"],
            ["pageNumberField", E, "페이지 번호", always, "toolbar"],
            ["pageCountText", T, function (w) { return "/ " + w.pageCount }, always, "toolbar"],
            ["zoomText", T, function (w) { return Math.round(w.zoomPercent) + "%" }, always, "toolbar"],
            ["pagesPerViewGroup", G, "분할 보기", always, "toolbar"],
            ["openFileButton", B, "파일 열기", always, "toolbar"],
            ["previousPageButton", B, function (w) { return w.pagesPerView === 1 ? "이전 페이지" : "이전 페이지 묶음" },
             function (w) { return w.hasPreviousPage }, "toolbar"],
            ["nextPageButton", B, function (w) { return w.pagesPerView === 1 ? "다음 페이지" : "다음 페이지 묶음" },
             function (w) { return w.hasNextPage }, "toolbar"],
            ["zoomOutButton", B, "축소", always, "toolbar"],
            ["zoomInButton", B, "확대", always, "toolbar"],
            ["fitPageButton", B, "페이지 맞춤", always, "toolbar"],
            ["rotateButton", B, "시계 방향 회전", always, "toolbar"],
            ["copySelectionButton", B, "선택한 텍스트 복사", always, "toolbar"],
            ["onePageButton", B, "1장 보기", always, "toolbar"],
            ["twoPagesButton", B, "2장 보기", always, "toolbar"],
            ["fourPagesButton", B, "4장 보기", always, "toolbar"],
            ["statusText", T, function (w) { return (w.busy ? "처리 중…  " : "") + w.statusText }, always, "status"],
            ["versionText", T, "0.1.0", always, "status"]
        ]
    }

    function test_elements_data() {
        return [
            { tag: "no document", setup: function (w) { w.searchVisible = true },
              shown: { rail: true, search: false, toolbar: false, status: true } },
            { tag: "document, first page, toolbar hidden",
              setup: function (w) {
                  w.hasDocument = true; w.pageCount = 12; w.currentPage = 1
                  w.searchVisible = true; w.searchStatus = "3 / 17"; w.zoomPercent = 120
              },
              shown: { rail: true, search: true, toolbar: false, status: true } },
            { tag: "document, last spread, toolbar shown, dark, busy",
              setup: function (w) {
                  w.hasDocument = true; w.pageCount = 12; w.currentPage = 12; w.pagesPerView = 2
                  w.darkMode = true; w.busy = true; w.statusText = "작업"; w.zoomPercent = 87.4
                  w.toolbarRevealed = true
              },
              shown: { rail: true, search: false, toolbar: true, status: true } },
            { tag: "document, middle page, search closed",
              setup: function (w) {
                  w.hasDocument = true; w.pageCount = 5; w.currentPage = 3; w.toolbarRevealed = true
              },
              shown: { rail: true, search: false, toolbar: true, status: true } }
        ]
    }

    function test_elements(data) {
        var win = openWindow()
        data.setup(win)
        compare(elements.length, 28)
        var value = function (v) { return typeof v === "function" ? v(win) : v }
        for (var i = 0; i < elements.length; ++i) {
            var row = elements[i]
            var id = row[0]
            var item = find(win.contentItem, id)
            verify(item !== null, id)
            verify(AccessibilityProbe.accessible(item), id + " has no accessible interface")
            compare(AccessibilityProbe.role(item), row[1], id + " role")
            compare(AccessibilityProbe.name(item), value(row[2]), id + " name")
            var enabled = row[3](win)
            var shown = data.shown[row[4]]
            var state = AccessibilityProbe.state(item)
            compare(state.disabled, !enabled, id + " disabled")
            compare(state.invisible, !shown, id + " invisible")
            compare(state.checkable, false, id + " checkable")
            var interactive = row[1] === Accessible.Button || row[1] === Accessible.EditableText
            compare(state.focusable, interactive && enabled, id + " focusable")
            var actions = AccessibilityProbe.actions(item)
            compare(actions.length, row[1] === Accessible.Button && enabled ? 1 : 0, id + " actions " + actions)
            if (actions.length === 1) compare(actions[0], "Press", id + " default action")
            if (row[1] === Accessible.Button) compare(AccessibilityProbe.value(item), "", id + " value")
        }
    }

    // The scroll bars are drawing and pointer only: a screen reader meets none of them,
    // neither those with nothing to scroll nor those drawn, and none offers an action.
    Component { id: rowsComponent; TestRowsModel {} }
    function test_no_scroll_bar_is_exposed_data() {
        return [
            { tag: "fit, one page per view", layout: [500, 600], drawn: [] },
            { tag: "zoomed past the view", layout: [2600, 3400], drawn: ["pageScrollBarV", "pageScrollBarH"] },
            { tag: "thumbnails longer than their list", layout: [500, 600], thumbnails: 8, drawn: ["thumbnailScrollBar"] },
        ]
    }
    function test_no_scroll_bar_is_exposed(data) {
        var win = openWindow()
        win.hasDocument = true
        win.pageCount = 352
        win.pageLayoutWidth = data.layout[0]
        win.pageLayoutHeight = data.layout[1]
        if (data.thumbnails) {
            var rows = []
            for (var i = 0; i < data.thumbnails; ++i) rows.push({ image: TestImages.null(), pageNumber: i + 1, current: i === 0 })
            var model = createTemporaryObject(rowsComponent, testCase)
            model.reset(rows)
            win.thumbnails = model
            win.thumbnailPanelVisible = true
        }
        waitForRendering(win.contentItem)
        var bars = ["pageScrollBarV", "pageScrollBarH"]
        if (data.thumbnails) bars.push("thumbnailScrollBar")
        for (var b = 0; b < bars.length; ++b) {
            var bar = findChild(win.contentItem, bars[b])
            verify(bar !== null, bars[b])
            // The case puts a bar on screen where it says so.
            compare(bar.size < 1, data.drawn.indexOf(bars[b]) >= 0, bars[b] + " drawn")
            verify(!AccessibilityProbe.accessible(bar), bars[b] + " exposed")
        }
        var nodes = AccessibilityProbe.nodes(win)
        verify(nodes.length > 20)
        for (var n = 0; n < nodes.length; ++n)
            verify(nodes[n].role !== Accessible.ScrollBar, "scroll bar node " + JSON.stringify(nodes[n]))
    }

    // A flipped condition reaches the accessibility client at once, both ways.
    function test_enabled_state_follows_its_condition_data() {
        return [
            { tag: "search toggle", button: "searchToggleButton",
              off: function (w) { w.hasDocument = false }, on: function (w) { w.hasDocument = true } },
            { tag: "previous page", button: "previousPageButton",
              off: function (w) { w.currentPage = 1 }, on: function (w) { w.currentPage = 2 } },
            { tag: "next page", button: "nextPageButton",
              off: function (w) { w.currentPage = 5 }, on: function (w) { w.currentPage = 4 } }
        ]
    }
    function test_enabled_state_follows_its_condition(data) {
        var win = openWindow()
        win.hasDocument = true
        win.pageCount = 5
        win.currentPage = 3
        win.toolbarRevealed = true
        var button = find(win.contentItem, data.button)
        compare(AccessibilityProbe.state(button).disabled, false)
        data.off(win)
        compare(AccessibilityProbe.state(button).disabled, true)
        compare(AccessibilityProbe.actions(button), [])
        data.on(win)
        compare(AccessibilityProbe.state(button).disabled, false)
        compare(AccessibilityProbe.actions(button), ["Press"])
    }

    function test_default_action_data() {
        return [
            { tag: "run search raises the field's text", button: "runSearchButton", signal: "submitSearch",
              arg: "낱말", focused: true },
            { tag: "next page", button: "nextPageButton", signal: "nextPages", focused: true },
            { tag: "disabled previous page does nothing", button: "previousPageButton", signal: "previousPages",
              count: 0, focused: false },
            { tag: "hidden search bar's button does nothing", button: "runSearchButton", signal: "submitSearch",
              setup: function (w) { w.searchVisible = false }, count: 0, focused: false }
        ]
    }
    function test_default_action(data) {
        var win = openWindow()
        win.hasDocument = true
        win.pageCount = 5
        win.searchVisible = true
        find(win.contentItem, "searchField").text = "낱말"
        if (data.setup) data.setup(win)
        var button = find(win.contentItem, data.button)
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: data.signal })
        AccessibilityProbe.doAction(button, "Press")
        var count = data.count === undefined ? 1 : data.count
        compare(spy.count, count)
        if (data.arg !== undefined) compare(spy.signalArguments[0][0], data.arg)
        compare(button.activeFocus, data.focused)
        if (!data.focused) verify(win.keyScope.activeFocus)
        // Any other action on a button does nothing.
        AccessibilityProbe.doAction(button, "SetFocus")
        compare(spy.count, count)
        compare(button.activeFocus, data.focused)
    }

    function test_close_search_by_default_action_leaves_focus_on_key_scope() {
        var win = openWindow()
        win.hasDocument = true
        win.searchVisible = true
        find(win.contentItem, "searchField").forceActiveFocus()
        AccessibilityProbe.doAction(find(win.contentItem, "closeSearchButton"), "Press")
        compare(win.searchVisible, false)
        verify(win.keyScope.activeFocus)
        compare(AccessibilityProbe.state(find(win.contentItem, "searchField")).invisible, true)
    }

    // A hidden toolbar button can be pressed like Tab reaches it: the press reveals the
    // toolbar, as keyboard focus on it does.
    function test_default_action_on_hidden_toolbar_reveals_it() {
        var win = openWindow()
        win.hasDocument = true
        var zoomIn = find(win.contentItem, "zoomInButton")
        compare(AccessibilityProbe.state(zoomIn).invisible, true)
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "zoomIn" })
        AccessibilityProbe.doAction(zoomIn, "Press")
        compare(spy.count, 1)
        verify(zoomIn.activeFocus)
        verify(win.toolbarVisible)
        compare(AccessibilityProbe.state(zoomIn).invisible, false)
        compare(AccessibilityProbe.state(zoomIn).focused, true)
    }

    function test_set_value_types_into_the_field_data() {
        return [
            { tag: "search field", field: "searchField" },
            { tag: "page-number field", field: "pageNumberField" }
        ]
    }
    function test_set_value_types_into_the_field(data) {
        var win = openWindow()
        win.hasDocument = true
        win.searchVisible = true
        win.toolbarRevealed = true
        win.searchQuery = "이전"
        var field = find(win.contentItem, data.field)
        var edits = createTemporaryObject(spyComponent, testCase, { target: field, signalName: "textEdited" })
        verify(AccessibilityProbe.setValue(field, "7"))
        compare(field.text, "7")
        compare(AccessibilityProbe.value(field), "7")
        verify(edits.count > 0)
        verify(AccessibilityProbe.replaceText(field, 0, 1, "한글"))
        compare(field.text, "한글")
        // Typed text is the user's: the controller's next query leaves it.
        if (data.field === "searchField") {
            win.searchQuery = "다른"
            compare(field.text, "한글")
        }
    }

    function test_set_selection_data() {
        return [
            { tag: "forward", text: "abcdef", anchor: 1, cursor: 4, start: 1, end: 4, pos: 4 },
            { tag: "backward", text: "abcdef", anchor: 4, cursor: 1, start: 1, end: 4, pos: 1 },
            { tag: "past the end is limited to it", text: "abc", anchor: 1, cursor: 99, start: 1, end: 3, pos: 3 },
            { tag: "inside a surrogate pair moves past it", text: "a\uD83D\uDE00b", anchor: 0, cursor: 2, start: 0, end: 3, pos: 3 },
            { tag: "Korean", text: "가나다라", anchor: 1, cursor: 3, start: 1, end: 3, pos: 3 }
        ]
    }
    function test_set_selection(data) {
        var win = openWindow()
        win.hasDocument = true
        win.searchVisible = true
        var field = find(win.contentItem, "searchField")
        field.text = data.text
        verify(AccessibilityProbe.setSelection(field, data.anchor, data.cursor))
        compare(field.selectionStart, data.start)
        compare(field.selectionEnd, data.end)
        compare(field.cursorPosition, data.pos)
    }

    // The fields offer no action of their own; a focus request is the field's own and is
    // refused while the field is hidden.
    function test_field_focus_request_only_while_shown() {
        var win = openWindow()
        win.hasDocument = true
        var field = find(win.contentItem, "searchField")
        AccessibilityProbe.doAction(field, "SetFocus")
        verify(!field.activeFocus)
        verify(win.keyScope.activeFocus)
        win.searchVisible = true
        AccessibilityProbe.doAction(field, "SetFocus")
        verify(field.activeFocus)
    }
}
