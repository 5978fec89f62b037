import QtQuick
import QtTest
import Pagix
import PagixTest
import "helpers"

// Every icon button of the real window with its tooltip: the text it shows after the
// pointer rests on it, the same text as its accessible name, and how each tooltip ends
// with the bar, banner, screen or dialog that holds its button.
UiTestCase {
    id: testCase
    name: "TooltipInstances"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }

    function named(win, name) { return findWhere(win.contentItem, (i) => i.objectName === name) }
    // The dialogs' buttons are told apart by the words drawn on them.
    function labelled(win, label) {
        return findWhere(win.contentItem, (i) => i.label === label && i.showTooltip !== undefined)
    }

    // Set on the active window, as the controller does, so dialogs take the focus.
    function openWindow(state) { return showWindow(windowComponent, { activate: "first", state: state }) }

    readonly property var documentOpen: ({ hasDocument: true, searchVisible: true, pageCount: 12, currentPage: 3, toolbarRevealed: true })

    // The extra state comes last: opening a document sends the focus home, a dialog
    // shown after it takes it.
    function withDocument(extra) { return Object.assign({}, documentOpen, extra) }

    function tipOf(button) { return findChild(button, "tooltipPopup") }
    function labelOf(button) { return findChild(button, "tooltipLabel") }

    function rest(button, x, y) {
        restOn(button, x === undefined ? button.width / 2 : x, y === undefined ? button.height / 2 : y)
    }

    function staticTexts(win, name) {
        return AccessibilityProbe.nodes(win).filter(n => n.role === AccessibilityProbe.staticTextRole() && n.name === name)
    }

    // ---- Button → text ------------------------------------------------------------

    function test_every_button_shows_its_text_data() {
        const doc = documentOpen
        return [
            { tag: "thumbnail panel", state: doc, button: "thumbnailToggleButton", text: "썸네일 패널 전환" },
            { tag: "search", state: doc, button: "searchToggleButton", text: "문서에서 검색" },
            { tag: "theme light", state: doc, button: "themeToggleButton", text: "다크 모드로 전환" },
            { tag: "theme dark", state: withDocument({ darkMode: true }), button: "themeToggleButton", text: "라이트 모드로 전환" },
            { tag: "app info", state: doc, button: "aboutButton", text: "앱 정보" },
            { tag: "run search", state: doc, button: "runSearchButton", text: "검색 실행" },
            { tag: "previous result", state: doc, button: "previousResultButton", text: "이전 검색 결과" },
            { tag: "next result", state: doc, button: "nextResultButton", text: "다음 검색 결과" },
            { tag: "close search", state: doc, button: "closeSearchButton", text: "검색 닫기" },
            { tag: "open file", state: doc, button: "openFileButton", text: "파일 열기" },
            { tag: "previous spread 1", state: doc, button: "previousPageButton", text: "이전 페이지" },
            { tag: "previous spread 2", state: withDocument({ pagesPerView: 2 }), button: "previousPageButton", text: "이전 페이지 묶음" },
            { tag: "next spread 1", state: doc, button: "nextPageButton", text: "다음 페이지" },
            { tag: "next spread 4", state: withDocument({ pagesPerView: 4 }), button: "nextPageButton", text: "다음 페이지 묶음" },
            { tag: "zoom out", state: doc, button: "zoomOutButton", text: "축소" },
            { tag: "zoom in", state: doc, button: "zoomInButton", text: "확대" },
            { tag: "fit page", state: doc, button: "fitPageButton", text: "페이지 맞춤" },
            { tag: "rotate", state: doc, button: "rotateButton", text: "시계 방향 회전" },
            { tag: "copy", state: doc, button: "copySelectionButton", text: "선택한 텍스트 복사" },
            { tag: "1 page", state: doc, button: "onePageButton", text: "1장 보기" },
            { tag: "2 pages", state: doc, button: "twoPagesButton", text: "2장 보기" },
            { tag: "4 pages", state: doc, button: "fourPagesButton", text: "4장 보기" },
            { tag: "error banner", state: withDocument({ errorText: "PDF를 열 수 없습니다." }), button: "errorBannerCloseButton", text: "오류 메시지 닫기" },
            { tag: "welcome screen", state: {}, button: "emptyStateOpenButton", text: "PDF 파일 열기" },
            { tag: "password cancel", state: withDocument({ passwordDialogVisible: true }), label: "취소", text: "취소" },
            { tag: "password submit", state: withDocument({ passwordDialogVisible: true }), label: "문서 열기", text: "문서 열기" },
            { tag: "about close", state: { aboutDialogVisible: true }, label: "닫기", text: "닫기" },
        ]
    }

    function test_every_button_shows_its_text(data) {
        const win = openWindow(data.state)
        const button = data.button ? named(win, data.button) : labelled(win, data.label)
        verify(button !== null, data.button || data.label)
        compare(tooltipDelayOf(button).interval, 500)
        compare(button.Accessible.name, data.text)
        const x = Math.floor(button.width / 2), y = Math.floor(button.height / 2)
        rest(button, x, y)
        compare(labelOf(button).text, data.text)
        // 8 px below the pointer, unless the window's edge moved it in.
        const box = findChild(button, "tooltipBox")
        const p = box.mapToItem(null, 0, 0)
        const q = button.mapToItem(null, x, y + 8)
        // (The pointer lands on whole window pixels; a button may sit on a half one.)
        verify((Math.abs(p.x - q.x) <= 0.5 || p.x + box.width === win.width)
               && (Math.abs(p.y - q.y) <= 0.5 || p.y + box.height === win.height),
               "at " + p.x + "," + p.y + " for " + q.x + "," + q.y)
        verify(p.x >= 0 && p.y >= 0 && p.x + box.width <= win.width && p.y + box.height <= win.height)
        // A screen reader finds the shown text.
        compare(staticTexts(win, data.text).length, 1)
    }

    // ---- Texts that change while shown --------------------------------------------

    function test_spread_tooltips_follow_pages_per_view_while_shown_data() {
        return [
            { tag: "previous", button: "previousPageButton", one: "이전 페이지", group: "이전 페이지 묶음" },
            { tag: "next", button: "nextPageButton", one: "다음 페이지", group: "다음 페이지 묶음" },
        ]
    }

    function test_spread_tooltips_follow_pages_per_view_while_shown(data) {
        const win = openWindow(documentOpen)
        const button = named(win, data.button)
        rest(button)
        compare(labelOf(button).text, data.one)
        win.pagesPerView = 4
        compare(labelOf(button).text, data.group)
        compare(button.Accessible.name, data.group)
        compare(button.tooltipShown, true)
        compare(staticTexts(win, data.group).length, 1)
        win.pagesPerView = 2
        compare(labelOf(button).text, data.group)
        win.pagesPerView = 1
        compare(labelOf(button).text, data.one)
        compare(button.tooltipShown, true)
    }

    function test_theme_click_switches_the_shown_text_in_place() {
        const win = openWindow(documentOpen)
        win.toggleTheme.connect(() => { win.darkMode = !win.darkMode })
        const button = named(win, "themeToggleButton")
        rest(button)
        compare(labelOf(button).text, "다크 모드로 전환")
        mouseClick(button)
        compare(win.darkMode, true)
        compare(button.tooltipShown, true)
        compare(labelOf(button).text, "라이트 모드로 전환")
        compare(findChild(button, "tooltipBubble").color, Qt.color("#E6EBF5"))
        mouseClick(button)
        compare(labelOf(button).text, "다크 모드로 전환")
        compare(button.tooltipShown, true)
    }

    // ---- Ending with the owner ----------------------------------------------------

    function test_tooltip_ends_with_its_owner_data() {
        return [
            { tag: "search bar collapses", state: documentOpen, button: "closeSearchButton", click: true },
            { tag: "banner dismissed", state: withDocument({ errorText: "PDF를 열 수 없습니다." }),
              button: "errorBannerCloseButton", click: true, wire: (w) => w.dismissError.connect(() => { w.errorText = "" }) },
            { tag: "toolbar hides", state: documentOpen, button: "zoomInButton", end: (w) => { w.toolbarRevealed = false } },
            { tag: "welcome screen leaves", state: {}, button: "emptyStateOpenButton", end: (w) => { w.hasDocument = true } },
            { tag: "password dialog cancelled", state: withDocument({ passwordDialogVisible: true }), label: "취소",
              click: true, wire: (w) => w.cancelPassword.connect(() => { w.passwordDialogVisible = false }) },
            { tag: "password submitted", state: withDocument({ passwordDialogVisible: true }), label: "문서 열기",
              click: true, wire: (w) => w.submitPassword.connect(() => { w.passwordDialogVisible = false }) },
            { tag: "about box closed", state: { aboutDialogVisible: true }, label: "닫기", click: true },
        ]
    }

    function test_tooltip_ends_with_its_owner(data) {
        const win = openWindow(data.state)
        if (data.wire) data.wire(win)
        const button = data.button ? named(win, data.button) : labelled(win, data.label)
        const text = button.tooltip
        rest(button)
        compare(staticTexts(win, text).length, 1)
        if (data.click) mouseClick(button)
        else data.end(win)
        // Gone from the screen and from a screen reader, with no pointer move.
        tryVerify(() => findChild(win.contentItem, "tooltipLabel") === null
                        || !findWhere(win.contentItem, (i) => i.objectName === "tooltipLabel" && i.visible), 1000)
        verify(staticTexts(win, text).length === 0)
    }

    // A tooltip exists only while it is shown: none at start, one while resting on a
    // button, none again once the pointer has left.
    function test_a_tooltip_exists_only_while_shown_data() {
        return [
            { tag: "welcome screen", state: {}, button: "emptyStateOpenButton" },
            { tag: "document open", state: documentOpen, button: "themeToggleButton" },
        ]
    }
    function test_a_tooltip_exists_only_while_shown(data) {
        const win = openWindow(data.state)
        compare(findChild(win, "tooltipPopup"), null)
        const button = named(win, data.button)
        verify(button !== null)
        rest(button)
        verify(findChild(win, "tooltipPopup") !== null)
        mouseMove(named(win, "documentFrame"), 300, 200)
        compare(button.tooltipShown, false)
        tryVerify(() => findChild(win, "tooltipPopup") === null, 1000)
    }

    function test_a_dialog_over_a_button_takes_its_tooltip() {
        const win = openWindow(documentOpen)
        const button = named(win, "aboutButton")
        rest(button)
        // The click opens the about box over the whole window, the button included.
        mouseClick(button)
        compare(win.aboutDialogVisible, true)
        tryCompare(button, "tooltipShown", false, 1000)
        // Nor does one come back while the box is up: no count starts.
        mouseMove(button, 10, 12)
        compare(tooltipDelayOf(button).running, false)
        compare(button.tooltipShown, false)
    }

    // ---- Keys while a dialog tooltip shows -----------------------------------------

    function test_typing_while_a_tooltip_shows_loses_no_character() {
        const win = openWindow(withDocument({ passwordDialogVisible: true }))
        const spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "submitPassword" })
        const field = named(win, "passwordField")
        tryVerify(() => field.activeFocus)
        rest(labelled(win, "취소"))
        for (const key of [Qt.Key_A, Qt.Key_B, Qt.Key_1, Qt.Key_Z])
            keyClick(key)
        keyClick(Qt.Key_Return)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "ab1z")
    }

    function test_escape_with_the_cancel_tooltip_shown_still_cancels() {
        const win = openWindow(withDocument({ passwordDialogVisible: true }))
        const spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "cancelPassword" })
        const button = labelled(win, "취소")
        tryVerify(() => named(win, "passwordField").activeFocus)
        rest(button)
        keyClick(Qt.Key_Escape)
        compare(spy.count, 1)
    }
}
