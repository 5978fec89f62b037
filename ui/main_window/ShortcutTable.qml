import QtQuick

// The window's keyboard shortcuts as one table, read by one handler.
QtObject {
    id: table

    // The window the shortcuts act on, and the two bars some of them reach into.
    property var window
    property var documentToolbar
    property var searchField

    readonly property bool textFieldHasFocus: !!searchField && !!documentToolbar
                                              && (searchField.fieldHasFocus || documentToolbar.pageFieldHasFocus)

    // One row per shortcut. Keys are matched by key code, so a Korean layout or Shift does
    // not change their meaning; only Control is looked at, and a row that does not ask for
    // it takes its keys with or without it. The first row whose key, Control and condition
    // hold runs.
    readonly property var rows: [
        { keys: [Qt.Key_F6], when: () => window.hasDocument,
          run: () => { window.toolbarRevealed = true; documentToolbar.focusOpenButton() } },
        { keys: [Qt.Key_O], control: true, run: () => window.openFile() },
        // With the bar already shown this only puts the caret back in the field.
        { keys: [Qt.Key_F], control: true, when: () => window.hasDocument,
          run: () => { window.searchVisible = true; searchField.focusField() } },
        // In a text field Control+C is the field's own copy.
        { keys: [Qt.Key_C], control: true, when: () => !table.textFieldHasFocus, run: () => window.copySelection() },
        { keys: [Qt.Key_Plus, Qt.Key_Equal], control: true, run: () => window.zoomIn() },
        { keys: [Qt.Key_Minus], control: true, run: () => window.zoomOut() },
        // Escape acts from a text field too; it closes only a bar that is actually shown.
        { keys: [Qt.Key_Escape], when: () => window.searchBarVisible,
          run: () => { window.searchVisible = false; window.returnFocusToKeyScope() } },
        { keys: [Qt.Key_Escape], when: () => window.toolbarRevealed,
          run: () => { window.returnFocusToKeyScope(); window.toolbarRevealed = false } },
        // Page keys and arrows belong to the text being edited.
        { keys: [Qt.Key_PageDown, Qt.Key_Right], when: () => !table.textFieldHasFocus, run: () => window.nextPages() },
        { keys: [Qt.Key_PageUp, Qt.Key_Left], when: () => !table.textFieldHasFocus, run: () => window.previousPages() }
    ]
    // Runs the first row that matches; returns whether the key was taken.
    function handle(key, modifiers) {
        const control = (modifiers & Qt.ControlModifier) !== 0
        for (const row of rows) {
            if (row.keys.indexOf(key) < 0 || (row.control && !control)) continue
            if (row.when && !row.when()) continue
            row.run()
            return true
        }
        return false
    }
}
