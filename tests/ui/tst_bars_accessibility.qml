import QtQuick
import QtTest
import Pagix
import PagixTest
import "helpers"

// What a screen reader reads of the bars while the keyboard drives them: shown and focused
// states after the shortcuts, the page field's value after an entry, and the parts of the
// bars that are no accessible element at all.
UiTestCase {
    id: testCase
    name: "BarsAccessibility"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }

    function openWindow() {
        return showWindow(windowComponent, { state: { hasDocument: true, pageCount: 12, currentPage: 7 }, activate: true })
    }

    // Key → what a client then reads of one element: shown, and focused.
    function test_shortcuts_change_what_a_client_reads_data() {
        return [
            { tag: "F6 shows the toolbar, its first button focused", keys: [[Qt.Key_F6, 0]],
              element: "openFileButton", shown: true, focused: true },
            { tag: "F6 shows the toolbar's group", keys: [[Qt.Key_F6, 0]], element: "toolbarBody", shown: true, focused: false },
            { tag: "Escape after F6 hides the toolbar again", keys: [[Qt.Key_F6, 0], [Qt.Key_Escape, 0]],
              element: "openFileButton", shown: false, focused: false },
            { tag: "Control+F shows the field, focused", keys: [[Qt.Key_F, Qt.ControlModifier]],
              element: "searchField", shown: true, focused: true },
            { tag: "Control+F shows the bar's buttons", keys: [[Qt.Key_F, Qt.ControlModifier]],
              element: "closeSearchButton", shown: true, focused: false },
            { tag: "Escape after Control+F hides the field", keys: [[Qt.Key_F, Qt.ControlModifier], [Qt.Key_Escape, 0]],
              element: "searchField", shown: false, focused: false },
            { tag: "Escape after Control+F hides the status", keys: [[Qt.Key_F, Qt.ControlModifier], [Qt.Key_Escape, 0]],
              element: "searchStatusText", shown: false, focused: false }
        ]
    }
    function test_shortcuts_change_what_a_client_reads(data) {
        var win = openWindow()
        for (var i = 0; i < data.keys.length; ++i)
            keyClick(data.keys[i][0], data.keys[i][1])
        var item = find(win.contentItem, data.element)
        var state = AccessibilityProbe.state(item)
        compare(state.invisible, !data.shown, "invisible")
        compare(state.focused, data.focused, "focused")
    }

    // After Enter the field's value is the page that is current, not the number typed.
    function test_page_field_value_after_entry() {
        var win = openWindow()
        win.toolbarRevealed = true
        var field = find(win.contentItem, "pageNumberField")
        compare(AccessibilityProbe.value(field), "7")
        field.forceActiveFocus()
        field.selectAll()
        keyClick("4")
        keyClick("0")
        compare(AccessibilityProbe.value(field), "40")
        keyClick(Qt.Key_Return)
        compare(AccessibilityProbe.value(field), "7")
        win.currentPage = 12
        compare(AccessibilityProbe.value(field), "12")
    }

    // The logo and the buttons' icons and digits are no elements of their
    // own: the buttons around the digits carry the names.
    function test_decoration_is_not_in_the_tree() {
        var win = openWindow()
        win.toolbarRevealed = true
        verify(!AccessibilityProbe.accessible(find(win.contentItem, "logoImage")))
        var names = ["onePageButton", "twoPagesButton", "fourPagesButton", "zoomInButton", "thumbnailToggleButton"]
        for (var i = 0; i < names.length; ++i) {
            var button = find(win.contentItem, names[i])
            var label = find(button, "buttonLabel")
            if (label) verify(!AccessibilityProbe.accessible(label), names[i] + " label")
            var icon = find(button, "buttonIcon")
            if (icon) verify(!AccessibilityProbe.accessible(icon), names[i] + " icon")
        }
        // No element anywhere is named by a digit alone or by the logo.
        var strings = AccessibilityProbe.elements(win.contentItem).map(function (row) { return row.name })
        compare(strings.indexOf("1"), -1)
        compare(strings.indexOf("4"), -1)
    }
}
