import QtQuick
import QtTest
import Pagix
import "helpers"

UiTestCase {
    id: testCase
    name: "MainWindowDialogs"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }

    // A window with an open document whose page area can scroll.
    function openWindow() {
        return showWindow(windowComponent, {
            state: { hasDocument: true, pageCount: 3, pageLayoutWidth: 600, pageLayoutHeight: 3000 } })
    }

    function showDialog(win, property) {
        win[property] = true
        var dialog = find(win.contentItem, property === "passwordDialogVisible" ? "passwordDialog" : "aboutDialog")
        verify(dialog)
        return dialog
    }

    function dialogProperties_data() {
        return [{ tag: "password", property: "passwordDialogVisible" },
                { tag: "about", property: "aboutDialogVisible" }]
    }

    // The controller's road, with handlers that answer at once, inside the signal:
    // a wrong password, then cancelling.
    function test_each_request_gets_a_fresh_empty_dialog_with_the_focus() {
        var win = openWindow()
        var received = []
        var wrongPassword = function (password) {
            received.push(password)
            win.passwordDialogVisible = false
            win.statusText = "문서 비밀번호를 입력하세요."
        }
        win.submitPassword.connect(wrongPassword)
        var first = showDialog(win, "passwordDialogVisible")
        var field = find(win.contentItem, "passwordField")
        verify(field.activeFocus)
        keyClick("a"); keyClick("b")
        keyClick(Qt.Key_Return)
        win.submitPassword.disconnect(wrongPassword)
        compare(received, ["ab"])
        compare(find(win.contentItem, "passwordDialog"), null)
        verify(win.keyScope.activeFocus)

        var second = showDialog(win, "passwordDialogVisible")
        verify(second !== first)
        field = find(win.contentItem, "passwordField")
        compare(field.text, "")
        verify(field.activeFocus)
        compare(win.statusText, "문서 비밀번호를 입력하세요.")

        var cancelled = function () {
            win.passwordDialogVisible = false
            win.statusText = "문서 열기를 취소했습니다."
        }
        win.cancelPassword.connect(cancelled)
        keyClick("c")
        keyClick(Qt.Key_Escape)
        win.cancelPassword.disconnect(cancelled)
        compare(find(win.contentItem, "passwordDialog"), null)
        compare(win.passwordDialogVisible, false)
        verify(win.keyScope.activeFocus)
        compare(win.statusText, "문서 열기를 취소했습니다.")
    }

    function test_same_request_again_keeps_the_dialog_and_its_focus() {
        var win = openWindow()
        var dialog = showDialog(win, "passwordDialogVisible")
        find(win.contentItem, "passwordCancelButton").takeFocus()
        win.passwordDialogVisible = true
        compare(find(win.contentItem, "passwordDialog"), dialog)
        verify(find(win.contentItem, "passwordCancelButton").activeFocus)
    }

    function test_a_password_request_closes_the_about_box() {
        var win = openWindow()
        showDialog(win, "aboutDialogVisible")
        win.passwordDialogVisible = true
        compare(win.aboutDialogVisible, false)
        compare(find(win.contentItem, "aboutDialog"), null)
        verify(find(win.contentItem, "passwordField").activeFocus)
        // The about box may open over the prompt again; closing it leaves the prompt.
        win.aboutDialogVisible = true
        win.aboutDialogVisible = false
        verify(!win.keyScope.activeFocus)
        verify(!win.keyScope.enabled)
        win.passwordDialogVisible = false
        verify(win.keyScope.enabled)
        verify(win.keyScope.activeFocus)
    }

    // Putting the window out of reach does not change how it looks: the buttons behind
    // the backdrop keep their own opacity, faded only where they are disabled themselves.
    function test_buttons_under_a_dialog_keep_their_look_data() {
        return [
            { tag: "password, no document", property: "passwordDialogVisible", document: false },
            { tag: "about, no document", property: "aboutDialogVisible", document: false },
            { tag: "password, document", property: "passwordDialogVisible", document: true },
            { tag: "about, document", property: "aboutDialogVisible", document: true },
        ]
    }
    function test_buttons_under_a_dialog_keep_their_look(data) {
        var win = showWindow(windowComponent, { state: { hasDocument: data.document } })
        var names = ["thumbnailToggleButton", "searchToggleButton", "themeToggleButton", "aboutButton"]
        if (!data.document) names.push("emptyStateOpenButton")
        var before = {}
        for (var i = 0; i < names.length; ++i) {
            var button = find(win.contentItem, names[i])
            verify(button, names[i])
            before[names[i]] = button.opacity
        }
        compare(before.thumbnailToggleButton, 1)
        compare(before.searchToggleButton, data.document ? 1 : 0.38)
        showDialog(win, data.property)
        verify(!win.keyScope.enabled)
        for (i = 0; i < names.length; ++i)
            compare(find(win.contentItem, names[i]).opacity, before[names[i]], names[i])
        // An owner's change under the dialog shows at once, not when the dialog closes.
        win.hasDocument = !data.document
        compare(find(win.contentItem, "searchToggleButton").opacity, data.document ? 0.38 : 1)
    }

    // One default text size of 14 px: controls that set none take it, in the dialogs too.
    function test_controls_without_a_size_use_the_default_14_px() {
        var win = openWindow()
        win.searchVisible = true
        var items = [find(win.contentItem, "searchField"), find(win.contentItem, "pageNumberField")]
        showDialog(win, "passwordDialogVisible")
        items.push(find(win.contentItem, "passwordField"))
        for (var i = 0; i < items.length; ++i) {
            verify(items[i], "item " + i)
            compare(items[i].font.pixelSize, 14, items[i].objectName)
        }
        compare(Qt.application.font.pixelSize, 14)
    }

    function test_keys_do_not_reach_the_window_under_a_dialog_data() { return dialogProperties_data() }
    function test_keys_do_not_reach_the_window_under_a_dialog(data) {
        var win = openWindow()
        win.searchVisible = true
        var search = find(win.contentItem, "searchField")
        search.forceActiveFocus()
        keyClick("q")
        compare(search.text, "q")
        var dialog = showDialog(win, data.property)
        verify(!search.activeFocus)
        keyClick("z")
        keyClick(Qt.Key_Backspace)
        compare(search.text, "q")
        // Nor the window's shortcuts: Escape would close the search bar, Control+O open a file.
        var opens = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "openFile" })
        keyClick(Qt.Key_O, Qt.ControlModifier)
        keyClick(Qt.Key_Escape)
        compare(opens.count, 0)
        compare(win.searchVisible, true)
        // Tab goes round the dialog's own controls only.
        for (var i = 0; i < 6; ++i) {
            keyClick(Qt.Key_Tab)
            verify(win.activeFocusItem && inside(win.activeFocusItem, dialog), "Tab " + i)
        }
        win[data.property] = false
        verify(win.keyScope.activeFocus)
    }

    function test_pointer_wheel_and_hover_do_not_reach_the_window_under_a_dialog_data() { return dialogProperties_data() }
    function test_pointer_wheel_and_hover_do_not_reach_the_window_under_a_dialog(data) {
        var win = openWindow()
        var flick = find(win.contentItem, "pageFlick")
        var theme = find(win.contentItem, "themeToggleButton")
        var body = find(theme, "iconButtonBody")
        var toggles = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "toggleTheme" })
        // Without a dialog the same input acts, so the checks below mean something.
        mouseWheel(flick, 100, 100, 0, -120)
        // The wheel starts the movement at once, though it may go on over later frames.
        verify(flick.moving || flick.contentY > 0)
        tryVerify(function () { return flick.contentY > 0 })
        flick.cancelFlick()
        tryVerify(function () { return !flick.moving })
        flick.contentY = 0
        mouseMove(theme, 22, 20)
        compare(String(body.color), "#eef2f4")
        mouseMove(win.contentItem, 600, 5)

        showDialog(win, data.property)
        mouseMove(theme, 22, 20)
        compare(String(body.color), "#ffffff")
        mouseWheel(flick, 100, 100, 0, -120)
        verify(!flick.moving)
        compare(flick.contentY, 0)
        // A click at the button's place: the about box closes on it, the prompt stays.
        mouseClick(theme, 22, 20)
        compare(toggles.count, 0)
    }

    function test_a_covered_button_loses_its_hover_and_tooltip_data() { return dialogProperties_data() }
    function test_a_covered_button_loses_its_hover_and_tooltip(data) {
        var win = openWindow()
        var theme = find(win.contentItem, "themeToggleButton")
        mouseMove(theme, 22, 20)
        tryVerify(function () { return theme.tooltipShown })
        win[data.property] = true
        tryVerify(function () { return !theme.tooltipShown })
        compare(String(find(theme, "iconButtonBody").color), "#ffffff")
    }
}
