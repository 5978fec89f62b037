import QtQuick
import QtTest
import Pagix
import "helpers"

UiTestCase {
    id: testCase
    name: "MainWindowGeometry"
    when: windowShown

    Component { id: windowComponent; MainWindow {} }

    function makeWindow(w, h, withDocument) {
        return showWindow(windowComponent, { properties: { width: w, height: h },
                                             state: withDocument ? { hasDocument: true, searchVisible: true } : {} })
    }

    // Rectangle of a named item in window coordinates.
    function rectOf(win, name) {
        var item = find(win.contentItem, name)
        verify(item !== null, "no item " + name)
        var p = item.mapToItem(win.contentItem, 0, 0)
        return [p.x, p.y, item.width, item.height]
    }

    // W x H, with or without a document (a document also opens the search bar and
    // brings the thumbnail panel).
    function test_layout_data() {
        var rows = []
        var sizes = [[1120, 820], [900, 610]]
        for (var s = 0; s < sizes.length; ++s) {
            var W = sizes[s][0], H = sizes[s][1]
            var col = W - 78
            // empty window: no search bar, no panel
            var frameH0 = H - 54
            var tbW0 = Math.min(col - 32, 620)
            rows.push({ tag: W + "x" + H + " empty", w: W, h: H, doc: false, rects: {
                leftRail: [12, 8, 44, H - 16],
                logoBox: [12, 8, 40, 40],
                logoImage: [14, 10, 36, 36],
                thumbnailToggleButton: [12, 58, 44, 40],
                searchToggleButton: [12, 108, 44, 40],
                themeToggleButton: [12, 158, 44, 40],
                railSpacer: [12, 208, 44, H - 266],
                aboutButton: [12, H - 48, 44, 40],
                mainColumn: [66, 8, col, H - 16],
                searchBarWrapper: [66, 8, col, 0],
                contentRow: [66, 16, col, frameH0],
                documentFrame: [66, 16, col, frameH0],
                pageArea: [74, 24, col - 16, frameH0 - 16],
                documentToolbar: [66 + (col - tbW0) / 2, 16 + frameH0 - 74, tbW0, 56],
                statusBar: [66, H - 30, col, 22],
                statusText: [66, H - 30, col - 110, 22],
                versionText: [66 + col - 100, H - 30, 100, 22]
            } })
            var frameH = H - 94
            var frameW = col - 162
            var tbW = Math.min(frameW - 32, 620)
            var tbX = 228 + (frameW - tbW) / 2
            var tbY = 56 + frameH - 74
            var rowX = tbX + (tbW >= 577 ? (tbW - 577) / 2 + 10 : 10)
            var fieldW = Math.max(160, col - 281)
            rows.push({ tag: W + "x" + H + " document", w: W, h: H, doc: true, rects: {
                searchBarWrapper: [66, 8, col, 40],
                searchBar: [66, 8, col, 40],
                searchField: [70, 12, fieldW, 32],
                runSearchButton: [70 + fieldW + 7, 12, 32, 32],
                searchStatusText: [70 + fieldW + 46, 12, 110, 32],
                previousResultButton: [70 + fieldW + 163, 12, 32, 32],
                nextResultButton: [70 + fieldW + 202, 12, 32, 32],
                closeSearchButton: [70 + fieldW + 241, 12, 32, 32],
                contentRow: [66, 56, col, frameH],
                thumbnailPanelLoader: [66, 56, 150, frameH],
                documentFrame: [228, 56, frameW, frameH],
                pageArea: [236, 64, frameW - 16, frameH - 16],
                documentToolbar: [tbX, tbY, tbW, 56],
                openFileButton: [rowX, tbY + 12, 40, 32],
                previousPageButton: [rowX + 44, tbY + 12, 32, 32],
                pageNumberField: [rowX + 80, tbY + 12, 44, 32],
                pageCountText: [rowX + 128, tbY + 12, 38, 32],
                nextPageButton: [rowX + 170, tbY + 12, 32, 32],
                zoomOutButton: [rowX + 211, tbY + 12, 32, 32],
                zoomText: [rowX + 247, tbY + 12, 48, 32],
                zoomInButton: [rowX + 299, tbY + 12, 32, 32],
                fitPageButton: [rowX + 340, tbY + 12, 32, 32],
                rotateButton: [rowX + 376, tbY + 12, 32, 32],
                copySelectionButton: [rowX + 412, tbY + 12, 32, 32],
                pagesPerViewGroup: [rowX + 453, tbY + 12, 104, 32],
                onePageButton: [rowX + 455, tbY + 14, 32, 28],
                twoPagesButton: [rowX + 489, tbY + 14, 32, 28],
                fourPagesButton: [rowX + 523, tbY + 14, 32, 28],
                statusBar: [66, H - 30, col, 22]
            } })
        }
        return rows
    }

    function test_layout(data) {
        var win = makeWindow(data.w, data.h, data.doc)
        for (var name in data.rects) {
            var got = rectOf(win, name)
            var want = data.rects[name]
            for (var k = 0; k < 4; ++k)
                fuzzyCompare(got[k], want[k], 0.01, name + " [" + k + "] " + JSON.stringify(got))
        }
    }

    // Icon place inside its button: centred, so 12 px from the left in the 44 px rail
    // buttons, 10 px in the 40 px open button and 6 px in the 32 px ones.
    function test_icon_places_data() {
        return [
            { tag: "thumbnail toggle", button: "thumbnailToggleButton", x: 12, y: 10 },
            { tag: "search toggle", button: "searchToggleButton", x: 12, y: 10 },
            { tag: "theme toggle", button: "themeToggleButton", x: 12, y: 10 },
            { tag: "about", button: "aboutButton", x: 12, y: 10 },
            { tag: "run search", button: "runSearchButton", x: 6, y: 6 },
            { tag: "open file", button: "openFileButton", x: 10, y: 6 },
            { tag: "zoom in", button: "zoomInButton", x: 6, y: 6 }
        ]
    }

    function test_icon_places(data) {
        var win = makeWindow(1120, 820, true)
        var button = find(win.contentItem, data.button)
        verify(button !== null)
        var icon = find(button, "buttonIcon")
        verify(icon !== null, "no icon in " + data.button)
        var p = icon.mapToItem(button, 0, 0)
        compare(p.x, data.x)
        compare(icon.width, 20)
        var image = icon.children.length > 0 ? icon.children[0] : icon
        var q = image.mapToItem(button, 0, 0)
        compare(q.y, data.y)
    }

    function test_window_size_limits() {
        var win = createTemporaryObject(windowComponent, null, { visible: true })
        compare(win.width, 1120)
        compare(win.height, 820)
        compare(win.minimumWidth, 900)
        compare(win.minimumHeight, 610)
    }

    function test_error_banner_takes_at_least_49_and_grows_for_long_text() {
        var win = makeWindow(1120, 820, false)
        win.errorText = "짧은 오류"
        var banner = find(win.contentItem, "errorBannerLoader")
        tryVerify(function () { return banner.item !== null })
        // Never below 49; the banner's own content (a 32 px button, 10 px padding) decides above that.
        compare(banner.height, Math.max(49, banner.item.implicitHeight))
        verify(banner.height >= 49)
        var shortHeight = banner.height
        compare(rectOf(win, "errorBannerLoader")[1], 16)
        compare(rectOf(win, "contentRow")[1], 16 + shortHeight + 8)
        compare(rectOf(win, "contentRow")[3], 820 - 54 - shortHeight - 8)
        var longText = ""
        for (var i = 0; i < 60; ++i) longText += "아주 긴 오류 메시지 "
        win.errorText = longText
        verify(banner.height > shortHeight)
        compare(rectOf(win, "contentRow")[1], 16 + banner.height + 8)
        win.errorText = ""
        compare(rectOf(win, "contentRow")[1], 16)
        compare(rectOf(win, "contentRow")[3], 820 - 54)
    }

    function test_toolbar_width_follows_frame() {
        // Frame widths of 500 and 1000 (panel off): 468 at 16, and 620 at 190.
        var win = makeWindow(1000 + 78, 700, true)
        win.thumbnailPanelVisible = false
        compare(win.documentFrameWidth, 1000)
        compare(win.toolbarWidth, 620)
        compare(win.toolbarX, 190)
        win.thumbnailPanelVisible = true
        compare(win.documentFrameWidth, 1000 - 162)
        win.width = 900
        win.thumbnailPanelVisible = false
        tryCompare(win, "documentFrameWidth", 822)
        compare(win.toolbarWidth, 620)
        compare(win.toolbarX, 101)
    }

    function test_pages_container_centred_and_20_below_top() {
        var win = makeWindow(1120, 820, true)
        var flick = find(win.contentItem, "pageFlick")
        var container = find(win.contentItem, "pagesContainer")
        win.pageLayoutWidth = 400
        win.pageLayoutHeight = 500
        compare(container.x, (flick.width - 400) / 2)
        compare(win.spreadOffsetX, container.x)
        compare(container.y, 20)
        compare(container.width, 400)
        win.pageLayoutWidth = 3000
        compare(flick.contentWidth, 3040)
        compare(container.x, 20)
        compare(win.spreadOffsetX, 20)
    }

    function test_no_panel_and_empty_state_without_document() {
        var win = makeWindow(1120, 820, false)
        win.thumbnailPanelVisible = true
        win.searchVisible = true
        compare(find(win.contentItem, "thumbnailPanelLoader").active, false)
        compare(find(win.contentItem, "emptyStateLoader").active, true)
        compare(win.searchBarHeight, 0)
        compare(find(win.contentItem, "searchBarWrapper").visible, false)
        compare(find(win.contentItem, "pageArea").visible, false)
        win.hasDocument = true
        compare(find(win.contentItem, "thumbnailPanelLoader").active, true)
        compare(find(win.contentItem, "emptyStateLoader").active, false)
        compare(win.searchBarHeight, 40)
    }
}
