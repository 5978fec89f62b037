pragma Singleton
import QtQuick

// The one place for the UI's colours and shared sizes. A component that follows the
// theme has a `darkMode` (by default its window's) and reads its colours from
// Theme.colors(darkMode); the rest are the same in both themes.
QtObject {
    readonly property ThemeColors lightColors: ThemeColors { dark: false }
    readonly property ThemeColors darkColors: ThemeColors { dark: true }

    function colors(darkMode) { return darkMode ? darkColors : lightColors }

    // The dark mode of the window an item is in: the main window's `darkMode`, false in
    // a window without one, and false once the item has left its window (teardown).
    function windowDarkMode(window) { return window && window.darkMode !== undefined ? window.darkMode : false }

    // The same in both themes.
    readonly property color page: "#FFFFFF"          // pages, and the logo card behind the dark wordmark
    readonly property color noFill: "transparent"
    readonly property color dialogBackdrop: "#A0101624"
    readonly property color toolbarShadow: Qt.rgba(0x10 / 255, 0x18 / 255, 0x27 / 255, 48 / 255)
    readonly property color tooltipLink: "#0000FF"
    readonly property color searchHit: "#66F6CD52"
    readonly property color activeSearchHit: "#709AA6EF"
    readonly property color pagePlaceholderText: "#78838D"
    readonly property color logoGradientTop: "#8B83B6"
    readonly property color logoGradientBottom: "#4E5DA8"
    readonly property color logoLines: "#8B83B6"
    readonly property color logoWordmark: "#2B3440"
    readonly property color logoSubtitle: "#5A6670"

    // Shared sizes.
    readonly property int controlSize: 32        // a square icon button; the height of the bars' and dialogs' controls
    readonly property int buttonRadius: 12
    readonly property int railButtonRadius: 20
    readonly property int iconSize: 20
    readonly property int smallTextSize: 11      // status texts, thumbnail numbers
    readonly property int captionTextSize: 12    // secondary texts, tooltips
    readonly property int bodyTextSize: 13       // button labels, hints
}
