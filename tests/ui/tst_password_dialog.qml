import QtQuick
import QtQuick.Window
import QtTest
import Pagix
import PagixTest
import "helpers"

UiTestCase {
    id: testCase
    name: "PasswordDialog"
    when: windowShown

    readonly property string dummyPassword: "Geheim 42!"

    Component { id: windowComponent; MainWindow {} }
    Component { id: spyComponent; SignalSpy {} }
    Component {
        id: bareComponent
        Window {
            property alias dialog: dialog
            visible: true
            PasswordDialog { id: dialog; anchors.fill: parent }
        }
    }

    // A window asked for a password, with the field holding the focus.
    function openDialog() {
        var win = showWindow(windowComponent)
        win.passwordDialogVisible = true
        var field = find(win.contentItem, "passwordField")
        verify(field)
        tryVerify(function () { return field.activeFocus })
        return win
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i) {
            if (text[i] === " ") keyClick(Qt.Key_Space)
            else keyClick(text[i], text[i] !== text[i].toLowerCase() ? Qt.ShiftModifier : Qt.NoModifier)
        }
    }

    // ---- Layout and look ------------------------------------------------------------

    function test_card_is_centred_and_never_shrinks_data() {
        return [
            { tag: "720 x 650", w: 720, h: 650, x: 165, y: 212.5 },
            { tag: "card size", w: 390, h: 225, x: 0, y: 0 },
            { tag: "smaller than the card", w: 300, h: 200, x: -45, y: -12.5 }
        ]
    }
    function test_card_is_centred_and_never_shrinks(data) {
        var win = createTemporaryObject(bareComponent, null, { width: data.w, height: data.h })
        waitForRendering(win.contentItem)
        var card = find(win.contentItem, "passwordCard")
        compare(card.x, data.x)
        compare(card.y, data.y)
        compare(card.width, 390)
        compare(card.height, 225)
        compare(win.dialog.width, data.w)
        compare(win.dialog.height, data.h)
        var touch = find(win.contentItem, "passwordBackdropTouch")
        compare(touch.width, data.w)
        compare(touch.height, data.h)
    }

    function test_rows_fill_the_card_between_its_paddings() {
        var win = openDialog()
        var title = find(win.contentItem, "passwordTitle")
        var note = find(win.contentItem, "passwordNote")
        var field = find(win.contentItem, "passwordField")
        var row = find(win.contentItem, "passwordButtonRow")
        var column = [title, note, field, row]
        for (var i = 0; i < column.length; ++i) {
            compare(column[i].x, 27)
            compare(column[i].width, 336)
        }
        compare(title.y, 27)
        compare(note.y, title.y + title.height + 15)
        compare(field.y, note.y + note.height + 15)
        compare(row.y, field.y + field.height + 15)
        compare(row.height, 32)
        compare(row.y + row.height, 225 - 27)
        verify(field.height >= 32)
        // The texts keep at least their natural one-line height and share what is left.
        verify(title.height >= Math.ceil(title.implicitHeight))
        compare(title.height - Math.ceil(title.implicitHeight), note.height - Math.ceil(note.implicitHeight))
        compare(title.lineCount, 1)
        compare(note.lineCount, 1)
    }

    function test_buttons_are_their_content_width_plus_half_the_rest() {
        var win = openDialog()
        var cancel = find(win.contentItem, "passwordCancelButton")
        var submit = find(win.contentItem, "passwordSubmitButton")
        compare(cancel.x, 0)
        compare(submit.x, cancel.width + 12)
        compare(cancel.width + submit.width, 324)
        compare(cancel.height, 32)
        compare(submit.height, 32)
        verify(submit.width > cancel.width)
        compare(submit.width - cancel.width, submit.implicitWidth - cancel.implicitWidth)
        compare(cancel.label, "취소")
        compare(submit.label, "문서 열기")
        compare(cancel.tooltip, "취소")
        compare(submit.tooltip, "문서 열기")
        compare(cancel.icon, "qrc:/qt/qml/Pagix/icons/close.svg")
        compare(submit.icon, "qrc:/qt/qml/Pagix/icons/lock.svg")
    }

    function test_colours_follow_the_theme_but_not_the_backdrop_data() {
        return [
            { tag: "light", dark: false, card: "#ffffff", title: "#303a3f", note: "#6d7b82", button: "#ffffff", ring: "#8b83b6" },
            { tag: "dark", dark: true, card: "#293547", title: "#e6ecf5", note: "#a9b6cb", button: "#303c4e", ring: "#afa8d3" }
        ]
    }
    function test_colours_follow_the_theme_but_not_the_backdrop(data) {
        var win = openDialog()
        win.darkMode = data.dark
        compare(String(find(win.contentItem, "passwordDialog").color), "#a0101624")
        compare(String(find(win.contentItem, "passwordCard").color), data.card)
        compare(String(find(win.contentItem, "passwordTitle").color), data.title)
        compare(String(find(win.contentItem, "passwordNote").color), data.note)
        var names = ["passwordCancelButton", "passwordSubmitButton"]
        for (var i = 0; i < names.length; ++i) {
            var body = find(find(win.contentItem, names[i]), "iconButtonBody")
            compare(String(body.color), data.button)
            compare(String(body.border.color), data.ring)
        }
    }

    function test_texts_and_accessible_elements() {
        var win = openDialog()
        compare(find(win.contentItem, "passwordTitle").text, "암호가 필요한 문서입니다.")
        compare(find(win.contentItem, "passwordNote").text, "비밀번호는 저장하지 않습니다.")
        compare(find(win.contentItem, "passwordField").placeholderText, "문서 비밀번호")
        var rows = AccessibilityProbe.elements(win)
        var wanted = [
            ["passwordCard", Accessible.Grouping, "PDF 문서 비밀번호"],
            ["passwordTitle", Accessible.StaticText, "암호가 필요한 문서입니다."],
            ["passwordNote", Accessible.StaticText, "비밀번호는 저장하지 않습니다."],
            ["passwordField", Accessible.EditableText, "문서 비밀번호"],
            ["passwordCancelButton", Accessible.Button, "취소"],
            ["passwordSubmitButton", Accessible.Button, "문서 열기"]
        ]
        for (var i = 0; i < wanted.length; ++i) {
            var row = rows.find(function (r) { return r.objectName === wanted[i][0] })
            verify(row, wanted[i][0])
            compare(row.role, wanted[i][1], wanted[i][0])
            compare(row.name, wanted[i][2], wanted[i][0])
        }
        var field = rows.find(function (r) { return r.objectName === "passwordField" })
        verify(field.passwordEdit)
        verify(field.focused)
    }

    // ---- Safety ---------------------------------------------------------------------

    function test_every_character_is_masked_from_the_first_keystroke() {
        var win = openDialog()
        var field = find(win.contentItem, "passwordField")
        compare(field.echoMode, TextInput.Password)
        compare(field.passwordMaskDelay, 0)
        verify(field.inputMethodHints & Qt.ImhHiddenText)
        verify(field.inputMethodHints & Qt.ImhSensitiveData)
        typeText("G")
        compare(field.text, "G")
        compare(field.displayText, field.passwordCharacter)
        typeText(dummyPassword.substring(1))
        compare(field.text, dummyPassword)
        compare(field.displayText, field.passwordCharacter.repeat(dummyPassword.length))
    }

    // Through Qt's accessibility interface, as a screen reader reads the window.
    function test_accessibility_clients_never_see_the_password() {
        var win = openDialog()
        typeText(dummyPassword)
        compare(find(win.contentItem, "passwordField").text, dummyPassword)
        var strings = AccessibilityProbe.strings(win)
        verify(strings.length > 0)
        for (var i = 0; i < strings.length; ++i)
            verify(strings[i].indexOf(dummyPassword) < 0 && strings[i].indexOf("Geheim") < 0, strings[i])
        var field = AccessibilityProbe.elements(win).find(function (r) { return r.objectName === "passwordField" })
        compare(field.value, "")
        compare(field.text, "")
        compare(field.textLength, -1)
        compare(field.currentValue, "")
    }

    function test_copy_and_cut_put_nothing_on_the_clipboard_data() {
        return [
            { tag: "keys", act: function (f) { keySequence(StandardKey.SelectAll); keySequence(StandardKey.Copy); keySequence(StandardKey.Cut) } },
            { tag: "calls", act: function (f) { f.selectAll(); f.copy(); f.cut() } }
        ]
    }
    function test_copy_and_cut_put_nothing_on_the_clipboard(data) {
        var win = openDialog()
        var field = find(win.contentItem, "passwordField")
        ClipboardProbe.setText("sentinel")
        typeText(dummyPassword)
        data.act(field)
        compare(ClipboardProbe.text(), "sentinel")
        verify(ClipboardProbe.selectionText() === "" || ClipboardProbe.selectionText() === "sentinel")
    }

    function test_undo_never_brings_the_password_back_data() {
        return [
            { tag: "after a submit", clear: function (f) { keyClick(Qt.Key_Return) }, byCall: true },
            { tag: "after deleting it", clear: function (f) { keySequence(StandardKey.SelectAll); keyClick(Qt.Key_Backspace) } },
            { tag: "after typing over it", clear: function (f) { keySequence(StandardKey.SelectAll); keyClick("x"); keyClick(Qt.Key_Backspace) } }
        ]
    }
    function test_undo_never_brings_the_password_back(data) {
        var win = openDialog()
        var field = find(win.contentItem, "passwordField")
        typeText(dummyPassword)
        data.clear(field)
        compare(field.text, "")
        keySequence(StandardKey.Undo)
        compare(field.text, "")
        keySequence(StandardKey.Redo)
        compare(field.text, "")
        keySequence("Ctrl+Shift+Z")
        compare(field.text, "")
        // A submit also drops the history the field itself keeps.
        if (data.byCall) {
            field.undo()
            compare(field.text, "")
        }
    }

    // ---- Submitting and cancelling --------------------------------------------------

    function test_submit_hands_the_text_on_once_after_emptying_the_field_data() {
        return [
            { tag: "Return in the field", text: "abc", act: function (w) { keyClick(Qt.Key_Return) } },
            { tag: "Enter in the field", text: "abc", act: function (w) { keyClick(Qt.Key_Enter) } },
            { tag: "empty field", text: "", act: function (w) { keyClick(Qt.Key_Return) } },
            { tag: "space is part of it", text: "a b ", act: function (w) { keyClick(Qt.Key_Return) } },
            { tag: "open button click", text: "abc", act: function (w) { mouseClick(find(w.contentItem, "passwordSubmitButton")) } },
            { tag: "open button Space", text: "abc", act: function (w) { find(w.contentItem, "passwordSubmitButton").takeFocus(); keyClick(Qt.Key_Space) } },
            { tag: "open button Enter", text: "abc", act: function (w) { find(w.contentItem, "passwordSubmitButton").takeFocus(); keyClick(Qt.Key_Return) } },
            { tag: "open button default action", text: "abc", act: function (w) { find(w.contentItem, "passwordSubmitButton").Accessible.pressAction() } }
        ]
    }
    function test_submit_hands_the_text_on_once_after_emptying_the_field(data) {
        var win = openDialog()
        var field = find(win.contentItem, "passwordField")
        var seen = []
        var record = function (password) { seen.push({ password: password, fieldText: field.text }) }
        win.submitPassword.connect(record)
        var cancel = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "cancelPassword" })
        typeText(data.text)
        data.act(win)
        win.submitPassword.disconnect(record)
        compare(seen.length, 1)
        compare(seen[0].password, data.text)
        compare(seen[0].fieldText, "")
        compare(field.text, "")
        compare(cancel.count, 0)
    }

    function test_cancel_from_every_place_data() {
        return [
            { tag: "Escape in the field", act: function (w) { keyClick(Qt.Key_Escape) } },
            { tag: "Shift+Escape in the field", act: function (w) { keyClick(Qt.Key_Escape, Qt.ShiftModifier) } },
            { tag: "Escape on the cancel button", act: function (w) { find(w.contentItem, "passwordCancelButton").takeFocus(); keyClick(Qt.Key_Escape) } },
            { tag: "Escape on the open button", act: function (w) { find(w.contentItem, "passwordSubmitButton").takeFocus(); keyClick(Qt.Key_Escape) } },
            { tag: "Escape after a backdrop click", act: function (w) { mouseClick(w.contentItem, 5, 5); keyClick(Qt.Key_Escape) } },
            { tag: "cancel button click", act: function (w) { mouseClick(find(w.contentItem, "passwordCancelButton")) } },
            { tag: "Enter on the cancel button", act: function (w) { find(w.contentItem, "passwordCancelButton").takeFocus(); keyClick(Qt.Key_Return) } },
            { tag: "Space on the cancel button", act: function (w) { find(w.contentItem, "passwordCancelButton").takeFocus(); keyClick(Qt.Key_Space) } },
            { tag: "cancel button default action", act: function (w) { find(w.contentItem, "passwordCancelButton").Accessible.pressAction() } }
        ]
    }
    function test_cancel_from_every_place(data) {
        var win = openDialog()
        var submit = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "submitPassword" })
        var cancel = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "cancelPassword" })
        typeText("x")
        data.act(win)
        compare(cancel.count, 1)
        compare(submit.count, 0)
    }

    function test_backdrop_and_card_clicks_raise_nothing_and_focus_the_key_scope_data() {
        return [
            { tag: "backdrop", target: "", x: 5, y: 5 },
            { tag: "title", target: "passwordTitle", x: 10, y: 5 },
            { tag: "card corner", target: "passwordCard", x: 380, y: 215 }
        ]
    }
    function test_backdrop_and_card_clicks_raise_nothing_and_focus_the_key_scope(data) {
        var win = openDialog()
        var field = find(win.contentItem, "passwordField")
        var submit = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "submitPassword" })
        var cancel = createTemporaryObject(spyComponent, testCase, { target: win, signalName: "cancelPassword" })
        typeText("ab")
        mouseClick(data.target ? find(win.contentItem, data.target) : win.contentItem, data.x, data.y)
        compare(submit.count + cancel.count, 0)
        compare(win.passwordDialogVisible, true)
        verify(find(win.contentItem, "passwordKeyScope").activeFocus)
        // Typed characters now go nowhere; Escape still cancels.
        typeText("cd")
        compare(field.text, "ab")
        keyClick(Qt.Key_Escape)
        compare(cancel.count, 1)
    }

    function test_a_clicked_button_shows_its_focus_ring_and_hovers() {
        var win = openDialog()
        var button = find(win.contentItem, "passwordCancelButton")
        var body = find(button, "iconButtonBody")
        compare(body.border.width, 0)
        mouseClick(button)
        compare(body.border.width, 2)
        compare(String(body.color), "#eef2f4")
        keyClick(Qt.Key_Tab)
        compare(body.border.width, 0)
        verify(find(win.contentItem, "passwordSubmitButton").activeFocus)
    }

    function test_button_tooltips_show_after_rest_and_hide_on_leave_data() {
        return [{ tag: "cancel", button: "passwordCancelButton", text: "취소" },
                { tag: "open", button: "passwordSubmitButton", text: "문서 열기" }]
    }
    function test_button_tooltips_show_after_rest_and_hide_on_leave(data) {
        var win = openDialog()
        // Away from the field: the icon button counts its delay again on every repaint
        // under the pointer, and the field's blinking caret repaints all the time.
        mouseClick(win.contentItem, 5, 5)
        var button = find(win.contentItem, data.button)
        mouseMove(button, 20, 16)
        tryVerify(function () { return button.tooltipShown })
        compare(findChild(button, "tooltipPopup").text, data.text)
        mouseMove(win.contentItem, 5, 5)
        tryVerify(function () { return !button.tooltipShown })
    }

    function test_tab_stays_inside_the_dialog() {
        var win = openDialog()
        var dialog = find(win.contentItem, "passwordDialog")
        var seen = {}
        for (var i = 0; i < 8; ++i) {
            keyClick(Qt.Key_Tab)
            verify(win.activeFocusItem && inside(win.activeFocusItem, dialog), "step " + i)
            seen[win.activeFocusItem.objectName || win.activeFocusItem.parent.objectName] = true
        }
        verify(seen["passwordField"])
        verify(seen["passwordKeyScope"])
    }
}
