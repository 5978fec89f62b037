import QtQuick
import QtTest
import Pagix
import "helpers"

UiTestCase {
    id: testCase
    name: "RailAndStatusLine"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }

    function openWindow(withDocument) {
        return showWindow(windowComponent, { state: withDocument ? { hasDocument: true } : {}, activate: true })
    }

    function test_rail_at_start_up() {
        var win = openWindow(false)
        var thumbs = find(win.contentItem, "thumbnailToggleButton")
        var search = find(win.contentItem, "searchToggleButton")
        var theme = find(win.contentItem, "themeToggleButton")
        verify(Qt.colorEqual(find(thumbs, "iconButtonBody").color, "#282E31"))
        verify(Qt.colorEqual(thumbs.foreground, "#FFFFFF"))
        compare(search.opacity, 0.38)
        compare(search.enabled, false)
        compare(theme.opacity, 1)
        compare(String(theme.icon), "qrc:/qt/qml/Pagix/icons/moon.svg")
        compare(theme.Accessible.name, "다크 모드로 전환")
        for (var i = 0; i < 4; ++i)
            compare(find(win.contentItem, ["thumbnailToggleButton", "searchToggleButton", "themeToggleButton",
                                           "aboutButton"][i]).cornerRadius, 20)
        // The logo: the mark at the left of its picture, fitted into 36 x 36, outside the
        // accessible tree.
        var logo = find(win.contentItem, "logoImage")
        tryCompare(logo, "status", Image.Ready)
        verify(logo.paintedWidth > 35 && logo.paintedWidth <= 36, "painted width " + logo.paintedWidth)
        verify(logo.paintedHeight > 32 && logo.paintedHeight <= 34, "painted height " + logo.paintedHeight)
        verify(logo.Accessible.ignored)
    }

    // Tab from the key scope runs down the rail; the search toggle only with a document.
    function test_rail_tab_order_data() {
        return [
            { tag: "no document", doc: false, order: ["thumbnailToggleButton", "themeToggleButton", "aboutButton"] },
            { tag: "document", doc: true, order: ["thumbnailToggleButton", "searchToggleButton", "themeToggleButton", "aboutButton"] }
        ]
    }
    function test_rail_tab_order(data) {
        var win = openWindow(data.doc)
        verify(win.keyScope.activeFocus)
        for (var i = 0; i < data.order.length; ++i) {
            keyClick(Qt.Key_Tab)
            verify(find(win.contentItem, data.order[i]).activeFocus, data.order[i])
        }
    }

    function test_theme_toggle_raises_and_follows_dark_mode() {
        var win = openWindow(false)
        var theme = find(win.contentItem, "themeToggleButton")
        win.toggleTheme.connect(function () { win.darkMode = !win.darkMode })
        mouseClick(theme)
        verify(win.darkMode)
        compare(String(theme.icon), "qrc:/qt/qml/Pagix/icons/sun.svg")
        compare(theme.tooltip, "라이트 모드로 전환")
        verify(Qt.colorEqual(find(theme, "iconButtonBody").color, "#435169"))  // hovered, dark
        verify(Qt.colorEqual(find(win.contentItem, "thumbnailToggleButton").foreground, "#302B42"))
        keyClick(Qt.Key_Space)
        verify(!win.darkMode)
        compare(theme.tooltip, "다크 모드로 전환")
    }

    // First and last pixel columns of an item, relative to it, where something is drawn
    // over the window's background.
    function inkColumns(item) {
        var win = item.Window.window
        var image = grabImage(win.contentItem)
        var p = item.mapToItem(win.contentItem, 0, 0)
        var first = -1, last = -1
        for (var x = 0; x < item.width; ++x)
            for (var y = 0; y < item.height; ++y)
                if (!Qt.colorEqual(image.pixel(p.x + x, p.y + y), "#EDF4F5")) {
                    if (first < 0) first = x
                    last = x
                    break
                }
        return { first: first, last: last }
    }

    // The status text takes what the version's 100 px and the 10 px gap leave.
    function test_status_line_keeps_the_version_in_place_data() {
        var longText = ""
        for (var i = 0; i < 40; ++i) longText += "아주 긴 상태 문장 "
        return [
            { tag: "short", busy: false, text: "3 / 12 페이지 · 내 PC에서 열람 중" },
            { tag: "long", busy: false, text: longText },
            { tag: "busy long", busy: true, text: longText },
            { tag: "busy empty", busy: true, text: "" }
        ]
    }
    function test_status_line_keeps_the_version_in_place(data) {
        var win = openWindow(false)
        win.busy = data.busy
        win.statusText = data.text
        var bar = find(win.contentItem, "statusBar")
        var status = find(win.contentItem, "statusText")
        var version = find(win.contentItem, "versionText")
        compare(status.text, (data.busy ? "처리 중…  " : "") + data.text)
        compare(status.x, 0)
        compare(status.width, bar.width - 110)
        compare(version.x, bar.width - 100)
        compare(version.width, 100)
        // The version is drawn right-aligned in its box and the status text stays inside its own.
        compare(version.horizontalAlignment, Text.AlignRight)
        var ink = inkColumns(version)
        verify(ink.last >= 96, "version ends at " + ink.last)
        verify(ink.first > 60, "version starts at " + ink.first)
        verify(status.contentWidth <= status.width + 0.5, "status runs to " + status.contentWidth)
        compare(version.text, "0.1.0")
        compare(bar.height, 22)
        compare(bar.mapToItem(win.contentItem, 0, 0).y, win.height - 30)
    }
}
