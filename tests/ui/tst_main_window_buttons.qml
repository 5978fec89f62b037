import QtQuick
import QtTest
import Pagix
import "helpers"

UiTestCase {
    id: testCase
    name: "MainWindowButtons"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }

    function openWindow(withDocument) {
        return showWindow(windowComponent, { state: withDocument ? { hasDocument: true, searchVisible: true } : {} })
    }

    // Buttons that only raise a callback; pressed by pointer and by the default action.
    function test_buttons_raise_their_callback_data() {
        return [
            { tag: "run search", button: "runSearchButton", signal: "submitSearch" },
            { tag: "previous result", button: "previousResultButton", signal: "previousSearchHit" },
            { tag: "next result", button: "nextResultButton", signal: "nextSearchHit" },
            { tag: "theme", button: "themeToggleButton", signal: "toggleTheme" },
            { tag: "open", button: "openFileButton", signal: "openFile" },
            { tag: "zoom out", button: "zoomOutButton", signal: "zoomOut" },
            { tag: "zoom in", button: "zoomInButton", signal: "zoomIn" },
            { tag: "fit", button: "fitPageButton", signal: "fitPage" },
            { tag: "rotate", button: "rotateButton", signal: "rotateClockwise" },
            { tag: "copy", button: "copySelectionButton", signal: "copySelection" },
            { tag: "next page", button: "nextPageButton", signal: "nextPages", setup: function (w) { w.pageCount = 5 } },
            { tag: "previous page", button: "previousPageButton", signal: "previousPages", setup: function (w) { w.pageCount = 5; w.currentPage = 3 } },
            { tag: "1 page", button: "onePageButton", signal: "setPagesPerView", arg: 1 },
            { tag: "2 pages", button: "twoPagesButton", signal: "setPagesPerView", arg: 2 },
            { tag: "4 pages", button: "fourPagesButton", signal: "setPagesPerView", arg: 4 }
        ]
    }
    function test_buttons_raise_their_callback(data) {
        var win = openWindow(true)
        if (data.setup) data.setup(win)
        win.toolbarRevealed = true
        var button = find(win.contentItem, data.button)
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: data.signal })
        mouseClick(button)
        compare(spy.count, 1)
        // The default action moves focus to the button and raises exactly once more.
        win.keyScope.forceActiveFocus()
        button.Accessible.pressAction()
        compare(spy.count, 2)
        verify(button.activeFocus)
        verify(!button.focusFromPointer)
        if (data.arg !== undefined) {
            compare(spy.signalArguments[0][0], data.arg)
            compare(spy.signalArguments[1][0], data.arg)
        }
    }

    function test_run_search_passes_the_field_text_not_the_query() {
        var win = openWindow(true)
        win.searchQuery = "이전"
        var field = find(win.contentItem, "searchField")
        compare(field.text, "이전")
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "submitSearch" })
        field.forceActiveFocus()
        keyClick(Qt.Key_A)
        mouseClick(find(win.contentItem, "runSearchButton"))
        compare(spy.signalArguments[0][0], "이전a")
        // Typed text is the user's: a new query from the controller leaves it.
        win.searchQuery = "다른"
        compare(field.text, "이전a")
        field.text = ""
        mouseClick(find(win.contentItem, "runSearchButton"))
        compare(spy.signalArguments[1][0], "")
        // Enter in the field submits too.
        field.text = "낱말"
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(spy.count, 3)
        compare(spy.signalArguments[2][0], "낱말")
    }

    function test_close_search_hides_bar_raises_nothing_and_focuses_key_scope() {
        var win = openWindow(true)
        var spies = ["submitSearch", "previousSearchHit", "nextSearchHit"].map(function (s) {
            return createTemporaryObject(spyComponent, testCase, { target: win, signalName: s })
        })
        find(win.contentItem, "searchField").forceActiveFocus()
        mouseClick(find(win.contentItem, "closeSearchButton"))
        compare(win.searchVisible, false)
        compare(win.searchBarHeight, 0)
        verify(win.keyScope.activeFocus)
        for (var i = 0; i < spies.length; ++i) compare(spies[i].count, 0)
        // Default action path.
        win.searchVisible = true
        find(win.contentItem, "closeSearchButton").Accessible.pressAction()
        compare(win.searchVisible, false)
        verify(win.keyScope.activeFocus)
    }

    function test_search_toggle_opens_into_field_and_closes_to_key_scope() {
        var win = openWindow(false)
        win.hasDocument = true
        var toggle = find(win.contentItem, "searchToggleButton")
        mouseClick(toggle)
        compare(win.searchVisible, true)
        compare(win.searchBarHeight, 40)
        verify(find(win.contentItem, "searchField").activeFocus)
        mouseClick(toggle)
        compare(win.searchVisible, false)
        compare(win.searchBarHeight, 0)
        verify(win.keyScope.activeFocus)
        toggle.Accessible.pressAction()
        compare(win.searchVisible, true)
        verify(find(win.contentItem, "searchField").activeFocus)
    }

    function test_search_toggle_does_nothing_without_document() {
        var win = openWindow(false)
        var toggle = find(win.contentItem, "searchToggleButton")
        compare(toggle.enabled, false)
        mouseClick(toggle)
        toggle.Accessible.pressAction()
        compare(win.searchVisible, false)
        verify(!toggle.activeFocus)
        // Set from elsewhere, it still shows nothing without a document.
        win.searchVisible = true
        compare(win.searchBarVisible, false)
        compare(win.searchBarHeight, 0)
        // It comes back with the next document.
        win.hasDocument = true
        compare(win.searchBarHeight, 40)
    }

    function test_thumbnail_toggle_flips_switch_and_panel() {
        var win = openWindow(false)
        var toggle = find(win.contentItem, "thumbnailToggleButton")
        var panel = find(win.contentItem, "thumbnailPanelLoader")
        verify(toggle.checked)
        mouseClick(toggle)
        compare(win.thumbnailPanelVisible, false)
        verify(!toggle.checked)
        compare(panel.active, false)
        win.hasDocument = true
        compare(panel.active, false)
        toggle.Accessible.pressAction()
        compare(win.thumbnailPanelVisible, true)
        compare(panel.active, true)
        verify(toggle.activeFocus)
    }

    function test_app_info_opens_about_dialog_and_close_returns_focus() {
        var win = openWindow(false)
        var about = find(win.contentItem, "aboutButton")
        mouseClick(about)
        compare(win.aboutDialogVisible, true)
        tryVerify(function () { return find(win.contentItem, "aboutCloseButton") !== null })
        mouseClick(find(win.contentItem, "aboutCloseButton"))
        compare(win.aboutDialogVisible, false)
        verify(win.keyScope.activeFocus)
        about.Accessible.pressAction()
        compare(win.aboutDialogVisible, true)
    }

    function test_password_dialog_raises_submit_and_cancel() {
        var win = openWindow(false)
        var submit = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "submitPassword" })
        var cancel = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "cancelPassword" })
        win.passwordDialogVisible = true
        var field = null
        tryVerify(function () { field = find(win.contentItem, "passwordField"); return field !== null })
        tryVerify(function () { return field.activeFocus })
        keyClick(Qt.Key_X)
        keyClick(Qt.Key_Return)
        compare(submit.count, 1)
        compare(submit.signalArguments[0][0], "x")
        compare(field.text, "")
        keyClick(Qt.Key_Escape)
        compare(cancel.count, 1)
        win.passwordDialogVisible = false
        verify(win.keyScope.activeFocus)
    }

    function test_empty_state_and_error_banner_raise_their_callbacks() {
        var win = openWindow(false)
        var open = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "openFile" })
        var dismiss = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "dismissError" })
        mouseClick(find(win.contentItem, "emptyStateOpenButton"))
        compare(open.count, 1)
        win.errorText = "오류"
        tryVerify(function () { return find(win.contentItem, "errorBannerCloseButton") !== null })
        mouseClick(find(win.contentItem, "errorBannerCloseButton"))
        compare(dismiss.count, 1)
    }

    // The window's accessible elements: role, name and enabled state.
    function test_accessible_elements() {
        var win = openWindow(true)
        win.pageCount = 12
        win.currentPage = 1
        win.zoomPercent = 120
        win.searchStatus = "3 / 17"
        win.busy = true
        win.statusText = "작업"
        var B = Accessible.Button, T = Accessible.StaticText, G = Accessible.Grouping, E = Accessible.EditableText
        var rows = [
            ["thumbnailToggleButton", B, "썸네일 패널 전환", true],
            ["searchToggleButton", B, "문서에서 검색", true],
            ["themeToggleButton", B, "다크 모드로 전환", true],
            ["aboutButton", B, "앱 정보", true],
            ["searchField", E, "문서에서 검색", true],
            ["searchStatusText", T, "3 / 17", true],
            ["runSearchButton", B, "검색 실행", true],
            ["previousResultButton", B, "이전 검색 결과", true],
            ["nextResultButton", B, "다음 검색 결과", true],
            ["closeSearchButton", B, "검색 닫기", true],
            ["toolbarBody", G, "문서 도구 모음", true],
            ["pageNumberField", E, "페이지 번호", true],
            ["pageCountText", T, "/ 12", true],
            ["zoomText", T, "120%", true],
            ["pagesPerViewGroup", G, "분할 보기", true],
            ["openFileButton", B, "파일 열기", true],
            ["previousPageButton", B, "이전 페이지", false],
            ["nextPageButton", B, "다음 페이지", true],
            ["zoomOutButton", B, "축소", true],
            ["zoomInButton", B, "확대", true],
            ["fitPageButton", B, "페이지 맞춤", true],
            ["rotateButton", B, "시계 방향 회전", true],
            ["copySelectionButton", B, "선택한 텍스트 복사", true],
            ["onePageButton", B, "1장 보기", true],
            ["twoPagesButton", B, "2장 보기", true],
            ["fourPagesButton", B, "4장 보기", true],
            ["statusText", T, "처리 중…  작업", true],
            ["versionText", T, "0.1.0", true]
        ]
        compare(rows.length, 28)
        for (var i = 0; i < rows.length; ++i) {
            var item = find(win.contentItem, rows[i][0])
            verify(item !== null, rows[i][0])
            compare(item.Accessible.role, rows[i][1], rows[i][0] + " role")
            compare(item.Accessible.name, rows[i][2], rows[i][0] + " name")
            compare(item.enabled, rows[i][3], rows[i][0] + " enabled")
        }
        compare(find(win.contentItem, "searchField").placeholderText, "문서에서 찾기")
    }

    function test_accessible_state_follows_properties() {
        var win = openWindow(false)
        compare(find(win.contentItem, "searchToggleButton").enabled, false)
        compare(find(win.contentItem, "thumbnailToggleButton").enabled, true)
        compare(find(win.contentItem, "themeToggleButton").enabled, true)
        compare(find(win.contentItem, "aboutButton").enabled, true)
        win.hasDocument = true
        win.pageCount = 8
        win.pagesPerView = 2
        var previous = find(win.contentItem, "previousPageButton")
        var next = find(win.contentItem, "nextPageButton")
        compare(previous.Accessible.name, "이전 페이지 묶음")
        compare(next.Accessible.name, "다음 페이지 묶음")
        compare(previous.enabled, false)
        compare(next.enabled, true)
        verify(find(win.contentItem, "twoPagesButton").checked)
        verify(!find(win.contentItem, "onePageButton").checked)
        // A disabled button's default action does nothing.
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "previousPages" })
        previous.Accessible.pressAction()
        compare(spy.count, 0)
        win.hasPreviousPage = true
        compare(previous.enabled, true)
        win.searchStatus = "검색 중…"
        compare(find(win.contentItem, "searchStatusText").Accessible.name, "검색 중…")
    }
}
