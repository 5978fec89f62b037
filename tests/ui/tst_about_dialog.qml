import QtQuick
import QtQuick.Window
import QtTest
import Pagix
import PagixTest
import "helpers"

UiTestCase {
    id: testCase
    name: "AboutDialog"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component {
        id: bareComponent
        Window {
            property alias dialog: dialog
            visible: true
            AboutDialog { id: dialog; anchors.fill: parent; appVersion: "0.1.0" }
        }
    }

    function openDialog() {
        var win = showWindow(windowComponent)
        win.aboutDialogVisible = true
        verify(find(win.contentItem, "aboutDialog"))
        UrlRecorder.clear()
        return win
    }

    function test_card_is_centred_and_never_shrinks_data() {
        return [
            { tag: "720 x 650", w: 720, h: 650, x: 150, y: 175 },
            { tag: "400 wide", w: 400, h: 650, x: -10, y: 175 },
            { tag: "smaller than the card", w: 300, h: 200, x: -60, y: -50 }
        ]
    }
    function test_card_is_centred_and_never_shrinks(data) {
        var win = createTemporaryObject(bareComponent, null, { width: data.w, height: data.h })
        waitForRendering(win.contentItem)
        var card = find(win.contentItem, "aboutCard")
        compare(card.x, data.x)
        compare(card.y, data.y)
        compare(card.width, 420)
        compare(card.height, 300)
        var touch = find(win.contentItem, "aboutBackdropTouch")
        compare(touch.width, data.w)
        compare(touch.height, data.h)
    }

    function test_rows_fill_the_card_between_its_paddings() {
        var win = openDialog()
        var title = find(win.contentItem, "aboutTitle")
        var subtitle = find(win.contentItem, "aboutSubtitle")
        var credit = find(win.contentItem, "aboutCredit")
        var close = find(win.contentItem, "aboutCloseButton")
        var column = [title, subtitle, credit, close]
        for (var i = 0; i < column.length; ++i) {
            compare(column[i].x, 26)
            compare(column[i].width, 368)
        }
        compare(title.y, 26)
        compare(subtitle.y, title.y + title.height + 15)
        compare(credit.y, subtitle.y + subtitle.height + 15)
        compare(close.y, credit.y + credit.height + 15)
        compare(close.height, 32)
        compare(close.y + close.height, 300 - 26)
        compare(title.lineCount, 1)
        compare(subtitle.lineCount, 2)
        // The close button's icon and label sit centred as a pair, 6 apart.
        var icon = findChild(close, "buttonIcon")
        var label = findChild(close, "buttonLabel")
        var iconLeft = icon.mapToItem(close, 0, 0).x
        var labelLeft = label.mapToItem(close, 0, 0).x
        compare(labelLeft, iconLeft + 26)
        compare(iconLeft - 10, 368 - 10 - (labelLeft + label.implicitWidth))
        compare(findChild(close, "buttonIconImage").mapToItem(close, 0, 0).y, 6)
    }

    function test_texts_follow_the_version() {
        var win = openDialog()
        var title = find(win.contentItem, "aboutTitle")
        compare(title.text, "Pagix Viewer  0.1.0")
        win.appVersion = ""
        compare(title.text, "Pagix Viewer  ")
        win.appVersion = "2.0"
        compare(title.text, "Pagix Viewer  2.0")
        compare(find(win.contentItem, "aboutSubtitle").text, "C++ + Qt Quick + PDFium\n로컬 PDF 뷰어")
        var credit = find(win.contentItem, "creditText").text
        verify(/^Qt 6\.\d+\.\d+\nhttps:\/\/www\.qt\.io$/.test(credit), credit)
    }

    function test_accessible_elements() {
        var win = openDialog()
        var rows = AccessibilityProbe.elements(win)
        var wanted = [
            ["aboutTitle", Accessible.StaticText, "Pagix Viewer  0.1.0"],
            ["aboutSubtitle", Accessible.StaticText, "C++ + Qt Quick + PDFium\n로컬 PDF 뷰어"],
            ["creditBadge", Accessible.Graphic, "Qt"],
            ["creditText", Accessible.StaticText, find(win.contentItem, "creditText").text],
            ["aboutCloseButton", Accessible.Button, "닫기"]
        ]
        for (var i = 0; i < wanted.length; ++i) {
            var row = rows.find(function (r) { return r.objectName === wanted[i][0] })
            verify(row, wanted[i][0])
            compare(row.role, wanted[i][1], wanted[i][0])
            compare(row.name, wanted[i][2], wanted[i][0])
            verify(!row.disabled, wanted[i][0])
        }
    }

    function test_colours_follow_the_theme_but_not_the_backdrop_data() {
        return [
            { tag: "light", dark: false, card: "#ffffff", title: "#303a3f", subtitle: "#6d7b82", button: "#ffffff", hover: "#eef2f4", ring: "#8b83b6", fg: "#3d494f" },
            { tag: "dark", dark: true, card: "#293547", title: "#e6ecf5", subtitle: "#a9b6cb", button: "#303c4e", hover: "#435169", ring: "#afa8d3", fg: "#e5ebf5" }
        ]
    }
    function test_colours_follow_the_theme_but_not_the_backdrop(data) {
        var win = openDialog()
        win.darkMode = data.dark
        compare(String(find(win.contentItem, "aboutDialog").color), "#a0101624")
        compare(String(find(win.contentItem, "aboutCard").color), data.card)
        compare(String(find(win.contentItem, "aboutTitle").color), data.title)
        compare(String(find(win.contentItem, "aboutSubtitle").color), data.subtitle)
        var close = find(win.contentItem, "aboutCloseButton")
        var body = find(close, "iconButtonBody")
        compare(String(body.color), data.button)
        compare(String(body.border.color), data.ring)
        compare(String(findChild(close, "buttonLabel").color), data.fg)
        compare(String(findChild(close, "buttonIconImage").color), data.fg)
        mouseMove(close, 100, 16)
        compare(String(body.color), data.hover)
    }

    function test_clicks_on_the_backdrop_and_the_card_close_it_data() {
        return [
            { tag: "dimmed area", target: "", x: 5, y: 5 },
            { tag: "title", target: "aboutTitle", x: 10, y: 5 },
            { tag: "subtitle", target: "aboutSubtitle", x: 10, y: 5 },
            { tag: "empty card corner", target: "aboutCard", x: 410, y: 290 },
            { tag: "close button", target: "aboutCloseButton", x: 184, y: 16 }
        ]
    }
    function test_clicks_on_the_backdrop_and_the_card_close_it(data) {
        var win = openDialog()
        mouseClick(data.target ? find(win.contentItem, data.target) : win.contentItem, data.x, data.y)
        compare(win.aboutDialogVisible, false)
        compare(find(win.contentItem, "aboutDialog"), null)
        compare(UrlRecorder.urls.length, 0)
        verify(win.keyScope.activeFocus)
    }

    function test_credit_panel_opens_its_address_and_keeps_the_box() {
        var win = openDialog()
        var credit = find(win.contentItem, "aboutCredit")
        mouseClick(credit, 5, 5)
        mouseClick(credit, credit.width / 2, credit.height / 2)
        compare(UrlRecorder.urls, ["https://www.qt.io", "https://www.qt.io"])
        mouseClick(credit, 5, 5, Qt.RightButton)
        compare(UrlRecorder.urls.length, 2)
        compare(win.aboutDialogVisible, true)
    }

    function test_press_on_the_button_released_outside_does_not_close() {
        var win = openDialog()
        var close = find(win.contentItem, "aboutCloseButton")
        mousePress(close, 100, 16)
        mouseMove(close, 100, -40)
        mouseRelease(close, 100, -40)
        compare(win.aboutDialogVisible, true)
    }

    function test_opening_moves_no_focus_and_keys_wait_for_the_button_data() {
        return [
            { tag: "Return", key: Qt.Key_Return, mods: Qt.NoModifier },
            { tag: "Enter", key: Qt.Key_Enter, mods: Qt.NoModifier },
            { tag: "Space", key: Qt.Key_Space, mods: Qt.NoModifier },
            { tag: "Shift+Return", key: Qt.Key_Return, mods: Qt.ShiftModifier },
            { tag: "Ctrl+Space", key: Qt.Key_Space, mods: Qt.ControlModifier }
        ]
    }
    function test_opening_moves_no_focus_and_keys_wait_for_the_button(data) {
        var win = openDialog()
        var close = find(win.contentItem, "aboutCloseButton")
        var body = find(close, "iconButtonBody")
        compare(body.border.width, 0)
        var keys = [data.key, Qt.Key_Escape, Qt.Key_A]
        for (var i = 0; i < keys.length; ++i) keyClick(keys[i], data.mods)
        compare(win.aboutDialogVisible, true)
        keyClick(Qt.Key_Tab)
        compare(body.border.width, 2)
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_A)
        compare(win.aboutDialogVisible, true)
        keyClick(data.key, data.mods)
        compare(win.aboutDialogVisible, false)
        verify(win.keyScope.activeFocus)
        // A box opened again starts with nothing focused.
        win.aboutDialogVisible = true
        compare(find(find(win.contentItem, "aboutCloseButton"), "iconButtonBody").border.width, 0)
    }

    function test_default_action_closes_it() {
        var win = openDialog()
        find(win.contentItem, "aboutCloseButton").Accessible.pressAction()
        compare(win.aboutDialogVisible, false)
    }

    function test_close_button_tooltip() {
        var win = openDialog()
        var close = find(win.contentItem, "aboutCloseButton")
        mouseMove(close, 100, 16)
        tryVerify(function () { return close.tooltipShown })
        compare(findChild(close, "tooltipPopup").text, "닫기")
        mouseMove(win.contentItem, 5, 5)
        tryVerify(function () { return !close.tooltipShown })
    }
}
