import QtQuick
import QtTest
import Pagix
import "helpers"

UiTestCase {
    id: testCase
    name: "MainWindowContract"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }

    function makeWindow() { return showWindow(windowComponent) }

    function test_fresh_window_defaults() {
        var win = makeWindow()
        compare(win.title, "Pagix Viewer")
        compare(win.statusText, "PDF 문서를 열어보세요.")
        compare(find(win.contentItem, "statusText").text, "PDF 문서를 열어보세요.")
        compare(win.zoomPercent, 100)
        compare(win.currentPage, 1)
        compare(win.pageCount, 0)
        compare(win.hasNextPage, false)
        compare(win.hasPreviousPage, false)
        compare(win.busy, false)
        compare(win.pageLayoutWidth, 600)
        compare(win.pageLayoutHeight, 850)
        compare(win.darkMode, false)
        compare(win.documentTitle, "Pagix Viewer")
        compare(win.hasDocument, false)
        compare(win.errorText, "")
        compare(win.passwordDialogVisible, false)
        compare(win.searchQuery, "")
        compare(win.searchStatus, "")
        compare(win.spreadFirstPage, 1)
        compare(win.appVersion, "0.1.0")
        compare(win.pagesPerView, 1)
        compare(win.pages.count, 0)
        compare(win.thumbnails.count, 0)
        compare(win.searchVisible, false)
        compare(win.thumbnailPanelVisible, true)
        compare(win.aboutDialogVisible, false)
        compare(win.toolbarRevealed, false)
        compare(win.selectionDragging, false)
        verify(win.keyScope.activeFocus)
        compare(find(win.contentItem, "pageNumberField").text, "1")
        compare(find(win.contentItem, "zoomText").text, "100%")
        compare(find(win.contentItem, "pageCountText").text, "/ 0")
        compare(find(win.contentItem, "versionText").text, "0.1.0")
    }

    function test_page_rules_hold_until_the_controller_writes() {
        var win = makeWindow()
        win.pageCount = 5
        compare(win.hasNextPage, true)
        win.currentPage = 5
        compare(win.hasNextPage, false)
        compare(win.hasPreviousPage, true)
        win.hasNextPage = true
        win.currentPage = 2
        win.pageCount = 1
        compare(win.hasNextPage, true)
    }

    function test_title_rule_data() {
        return [
            { tag: "no document", has: false, name: "보고서.pdf", title: "Pagix Viewer" },
            { tag: "document", has: true, name: "보고서.pdf", title: "보고서.pdf — Pagix Viewer" },
            { tag: "empty name", has: true, name: "", title: " — Pagix Viewer" },
            { tag: "markup stays text", has: true, name: "<b>a</b>.pdf", title: "<b>a</b>.pdf — Pagix Viewer" }
        ]
    }
    function test_title_rule(data) {
        var win = makeWindow()
        win.documentTitle = data.name
        win.hasDocument = data.has
        compare(win.title, data.title)
        win.hasDocument = false
        compare(win.title, "Pagix Viewer")
    }

    function test_status_busy_prefix_and_plain_text_data() {
        return [
            { tag: "idle", busy: false, text: "문서를 여는 중입니다.", shown: "문서를 여는 중입니다." },
            { tag: "busy", busy: true, text: "문서를 여는 중입니다.", shown: "처리 중…  문서를 여는 중입니다." },
            { tag: "busy empty", busy: true, text: "", shown: "처리 중…  " }
        ]
    }
    function test_status_busy_prefix_and_plain_text(data) {
        var win = makeWindow()
        win.busy = data.busy
        win.statusText = data.text
        var status = find(win.contentItem, "statusText")
        compare(status.text, data.shown)
        compare(status.Accessible.name, data.shown)
        compare(status.textFormat, Text.PlainText)
    }

    function test_outside_texts_are_plain() {
        var win = makeWindow()
        var names = ["statusText", "versionText", "pageCountText", "zoomText", "searchStatusText"]
        for (var i = 0; i < names.length; ++i)
            compare(find(win.contentItem, names[i]).textFormat, Text.PlainText, names[i])
    }

    function test_zoom_text_rounds_half_away_from_zero_data() {
        return [{ tag: "99.5", zoom: 99.5, text: "100%" }, { tag: "33.3", zoom: 33.3, text: "33%" },
                { tag: "120", zoom: 120, text: "120%" }, { tag: "4.5", zoom: 4.5, text: "5%" }]
    }
    function test_zoom_text_rounds_half_away_from_zero(data) {
        var win = makeWindow()
        win.zoomPercent = data.zoom
        compare(find(win.contentItem, "zoomText").text, data.text)
    }

    function test_page_field_follows_current_page_and_passes_entered_number_data() {
        return [
            { tag: "3.4", text: "3.4", raised: 3 }, { tag: "3.5", text: "3.5", raised: 4 },
            { tag: "-0.5", text: "-0.5", raised: -1 }, { tag: "1e2", text: "1e2", raised: 100 },
            { tag: "huge", text: "99999999999", raised: 2147483647 },
            { tag: "empty", text: "", raised: null }, { tag: "abc", text: "abc", raised: null },
            { tag: "1 2", text: "1 2", raised: null }, { tag: "leading space", text: " 3", raised: null }
        ]
    }
    function test_page_field_follows_current_page_and_passes_entered_number(data) {
        var win = makeWindow()
        var field = find(win.contentItem, "pageNumberField")
        win.currentPage = 7
        compare(field.text, "7")
        var spy = createTemporaryObject(spyComp, testCase, { target: win, signalName: "pageNumberEntered" })
        field.text = data.text
        field.accepted()
        if (data.raised === null) {
            compare(spy.count, 0)
        } else {
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0], data.raised)
        }
        win.currentPage = 2
        compare(field.text, "2")
    }
    Component { id: spyComp; SignalSpy {} }

    function test_unshown_properties_take_anything() {
        var win = makeWindow()
        win.highlightRects = [1, 2, 3]
        win.pageImage = "anything"
        win.highlightRects = null
        compare(win.title, "Pagix Viewer")
    }

    // Two-valued colours: [objectName or "" for the window, property, light, dark].
    function test_theme_colours_flip_and_fixed_ones_stay() {
        var win = makeWindow()
        win.hasDocument = true
        var twoValued = [
            ["", "color", "#EDF4F5", "#202938"],
            ["documentFrame", "color", "#FFFFFF", "#222D3E"],
            ["searchBar", "color", "#FFFFFF", "#293547"],
            ["searchStatusText", "color", "#6D7B82", "#A9B6CB"],
            ["toolbarBody", "color", Qt.rgba(1, 1, 1, 245 / 255), Qt.rgba(0x2E / 255, 0x3B / 255, 0x4F / 255, 245 / 255)],
            ["toolbarBody", "border.color", "#D9E1E8", Qt.rgba(0x65 / 255, 0x73 / 255, 0x8A / 255, 128 / 255)],
            ["toolbarSeparator", "color", "#D9E1E8", Qt.rgba(0x65 / 255, 0x73 / 255, 0x8A / 255, 128 / 255)],
            ["pageCountText", "color", "#6D7B82", "#A9B6CB"],
            ["zoomText", "color", "#303A3F", "#E6ECF5"],
            ["pagesPerViewGroup", "color", "#EDF1F4", "#233043"],
            ["statusText", "color", "#6D7B82", "#A9B6CB"],
            ["versionText", "color", "#6D7B82", "#A9B6CB"],
            ["", "thumbnailToggleIconColor", "#FFFFFF", "#302B42"],
            ["", "searchToggleIconColor", "#3D494F", "#E5EBF5"],
            ["thumbnailToggleButton", "foreground", "#FFFFFF", "#302B42"],
            ["searchToggleButton", "foreground", "#3D494F", "#E5EBF5"]
        ]
        var fixed = [
            ["logoBox", "color", "transparent"],
            ["railSpacer", "color", "transparent"]
        ]
        function read(name, prop) {
            var item = name === "" ? win : find(win.contentItem, name)
            verify(item !== null, name)
            var parts = prop.split(".")
            var v = item
            for (var i = 0; i < parts.length; ++i) v = v[parts[i]]
            return v
        }
        for (var pass = 0; pass < 2; ++pass) {
            var dark = pass === 1
            win.darkMode = dark
            for (var i = 0; i < twoValued.length; ++i) {
                var row = twoValued[i]
                verify(Qt.colorEqual(read(row[0], row[1]), dark ? row[3] : row[2]),
                       row[0] + "." + row[1] + " dark=" + dark + " got " + read(row[0], row[1]))
            }
            for (var j = 0; j < fixed.length; ++j)
                verify(Qt.colorEqual(read(fixed[j][0], fixed[j][1]), fixed[j][2]), fixed[j][0])
        }
        // Toggle icon colours follow their switches.
        win.darkMode = false
        win.thumbnailPanelVisible = false
        verify(Qt.colorEqual(win.thumbnailToggleIconColor, "#3D494F"))
        win.darkMode = true
        verify(Qt.colorEqual(win.thumbnailToggleIconColor, "#E5EBF5"))
        win.searchVisible = true
        verify(Qt.colorEqual(win.searchToggleIconColor, "#302B42"))
        win.darkMode = false
        verify(Qt.colorEqual(win.searchToggleIconColor, "#FFFFFF"))
    }

    function test_theme_label_and_icon_follow_dark_mode() {
        var win = makeWindow()
        var theme = find(win.contentItem, "themeToggleButton")
        compare(win.themeButtonLabel, "다크 모드로 전환")
        compare(theme.tooltip, "다크 모드로 전환")
        compare(theme.Accessible.name, "다크 모드로 전환")
        compare(String(theme.icon), "qrc:/qt/qml/Pagix/icons/moon.svg")
        win.darkMode = true
        compare(win.themeButtonLabel, "라이트 모드로 전환")
        compare(theme.tooltip, "라이트 모드로 전환")
        compare(theme.Accessible.name, "라이트 모드로 전환")
        compare(String(theme.icon), "qrc:/qt/qml/Pagix/icons/sun.svg")
        // The line edits follow the theme through the window palette.
        verify(Qt.colorEqual(win.palette.base, "#1D2635"))
        win.darkMode = false
        verify(Qt.colorEqual(win.palette.base, "#FFFFFF"))
    }
}
