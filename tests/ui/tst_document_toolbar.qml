import QtQuick
import QtTest
import Pagix
import "helpers"

UiTestCase {
    id: testCase
    name: "DocumentToolbar"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }

    function openWindow() {
        return showWindow(windowComponent, {
            state: { hasDocument: true, pageCount: 12, currentPage: 7, toolbarRevealed: true }, activate: true })
    }

    // Types text into the page field as a user would and presses Enter (Return or the
    // keypad's). Returns the spy on pageNumberEntered.
    function enter(win, text, keypad) {
        var field = find(win.contentItem, "pageNumberField")
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "pageNumberEntered" })
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        compare(field.text, "")
        for (var i = 0; i < text.length; ++i) {
            // Key events carry ASCII only; other characters arrive as an input method's.
            if (text.charCodeAt(i) < 128) keyClick(text[i])
            else field.insert(field.cursorPosition, text[i])
        }
        compare(field.text, text)
        if (keypad) keyClick(Qt.Key_Enter, Qt.KeypadModifier)
        else keyClick(Qt.Key_Return)
        return spy
    }

    // Text typed → the number raised, or null for none; `point` is the locale's
    // decimal separator.
    function test_page_number_entry_data() {
        var rows = [
            ["3", 3], ["+3", 3], ["3.4", 3], ["3.5", 4], ["2.5", 3], ["-0.5", -1], ["-2.5", -3], ["0", 0],
            ["1e2", 100], ["1E+1", 10], ["25e-1", 3], [".5", 1], ["5.", 5],
            // Single precision: these are 2.5 and 16777216 as floats.
            ["2.4999999", 3], ["16777217", 16777216],
            ["99999999999", 2147483647], ["-99999999999", -2147483648], ["1e999", 2147483647],
            ["", null], ["abc", null], ["1 2", null], [" 3", null], ["3 ", null], ["0x10", null],
            ["3abc", null], ["nan", null], ["NaN", null], ["inf", null], ["Infinity", null],
            ["-inf", null], ["1e", null], ["e2", null], [".", null], ["-", null], ["++3", null],
            ["3,6", null], ["١٢", null]
        ]
        var data = []
        for (var i = 0; i < rows.length; ++i)
            data.push({ tag: "'" + rows[i][0] + "'", text: rows[i][0], point: ".", raised: rows[i][1] })
        var comma = [["3,6", 4], ["3,4", 3], ["-0,5", -1], ["1,5e1", 15], ["3.6", null], ["3,6.1", null],
                     ["3,,6", null], ["12", 12]]
        for (var j = 0; j < comma.length; ++j)
            data.push({ tag: "',' locale '" + comma[j][0] + "'", text: comma[j][0], point: ",", raised: comma[j][1] })
        data.push({ tag: "keypad Enter", text: "5", point: ".", raised: 5, keypad: true })
        return data
    }
    function test_page_number_entry(data) {
        var win = openWindow()
        var toolbar = find(win.contentItem, "documentToolbar")
        toolbar.decimalPoint = data.point
        var field = find(win.contentItem, "pageNumberField")
        var spy = enter(win, data.text, data.keypad)
        if (data.raised === null) {
            compare(spy.count, 0)
            // Not a number: the user's text stays for mending.
            compare(field.text, data.text)
        } else {
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], data.raised)
            // No page change reached the window: the field shows the current page again.
            compare(field.text, "7")
        }
        verify(field.activeFocus)
    }

    function test_field_follows_current_page_after_entry() {
        var win = openWindow()
        var field = find(win.contentItem, "pageNumberField")
        // A controller that moves to the clamped page writes it back.
        win.pageNumberEntered.connect(function (page) { win.currentPage = Math.min(page, win.pageCount) })
        enter(win, "40")
        compare(field.text, "12")
        enter(win, "3")
        compare(field.text, "3")
        // Typed but not entered: the next page change still shows.
        field.text = "9"
        win.currentPage = 5
        compare(field.text, "5")
    }

    // Tab visits the toolbar's controls in their row order, skipping disabled ones,
    // and Shift+Tab goes back the same way.
    function test_tab_order_data() {
        var all = ["openFileButton", "previousPageButton", "pageNumberField", "nextPageButton", "zoomOutButton",
                   "zoomInButton", "fitPageButton", "rotateButton", "copySelectionButton", "onePageButton",
                   "twoPagesButton", "fourPagesButton"]
        return [
            { tag: "middle page", page: 7, order: all },
            { tag: "first page", page: 1, order: all.filter(function (n) { return n !== "previousPageButton" }) },
            { tag: "last page", page: 12, order: all.filter(function (n) { return n !== "nextPageButton" }) }
        ]
    }
    function test_tab_order(data) {
        var win = openWindow()
        win.currentPage = data.page
        var open = find(win.contentItem, "openFileButton")
        open.takeFocus()
        for (var i = 1; i < data.order.length; ++i) {
            keyClick(Qt.Key_Tab)
            verify(find(win.contentItem, data.order[i]).activeFocus, "Tab " + i + " to " + data.order[i])
            verify(win.toolbarVisible)
        }
        for (var j = data.order.length - 2; j >= 0; --j) {
            keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
            verify(find(win.contentItem, data.order[j]).activeFocus, "Shift+Tab to " + data.order[j])
        }
    }

    // pages-per-view → which of 1/2/4 is checked and the spread buttons' texts.
    function test_pages_per_view_cells_data() {
        return [
            { tag: "1", ppv: 1, checked: [true, false, false], previous: "이전 페이지", next: "다음 페이지" },
            { tag: "2", ppv: 2, checked: [false, true, false], previous: "이전 페이지 묶음", next: "다음 페이지 묶음" },
            { tag: "4", ppv: 4, checked: [false, false, true], previous: "이전 페이지 묶음", next: "다음 페이지 묶음" },
            { tag: "3", ppv: 3, checked: [false, false, false], previous: "이전 페이지 묶음", next: "다음 페이지 묶음" }
        ]
    }
    function test_pages_per_view_cells(data) {
        var win = openWindow()
        win.pagesPerView = data.ppv
        var names = ["onePageButton", "twoPagesButton", "fourPagesButton"]
        for (var i = 0; i < 3; ++i) {
            var b = find(win.contentItem, names[i])
            compare(b.checked, data.checked[i], names[i])
            // Checked: dark body, white digit (light theme).
            verify(Qt.colorEqual(find(b, "iconButtonBody").color, data.checked[i] ? "#282E31" : "#FFFFFF"), names[i])
            verify(Qt.colorEqual(find(b, "buttonLabel").color, data.checked[i] ? "#FFFFFF" : "#3D494F"), names[i])
        }
        var previous = find(win.contentItem, "previousPageButton")
        var next = find(win.contentItem, "nextPageButton")
        compare(previous.tooltip, data.previous)
        compare(previous.Accessible.name, data.previous)
        compare(next.tooltip, data.next)
        compare(next.Accessible.name, data.next)
    }

    function test_cells_show_the_open_document() {
        var win = openWindow()
        win.zoomPercent = 87.4
        win.pagesPerView = 2
        compare(find(win.contentItem, "pageNumberField").text, "7")
        compare(find(win.contentItem, "pageNumberField").font.pixelSize, 14)
        compare(find(win.contentItem, "pageNumberField").height, 32)
        compare(find(win.contentItem, "pageCountText").text, "/ 12")
        compare(find(win.contentItem, "zoomText").text, "87%")
        win.currentPage = 12
        win.pageCount = 120
        win.zoomPercent = 400
        compare(find(win.contentItem, "pageNumberField").text, "12")
        compare(find(win.contentItem, "pageCountText").text, "/ 120")
        compare(find(win.contentItem, "zoomText").text, "400%")
        // Disabled spread button at the last page: dimmed, not clickable.
        var next = find(win.contentItem, "nextPageButton")
        win.pageCount = 12
        compare(next.enabled, false)
        compare(next.opacity, 0.38)
        var spy = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "nextPages" })
        mouseClick(next)
        compare(spy.count, 0)
        verify(!next.activeFocus)
    }
}
