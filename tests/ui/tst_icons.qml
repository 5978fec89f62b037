import QtQuick
import QtQuick.Window
import QtTest
import Pagix

TestCase {
    name: "Icons"
    when: windowShown

    Window {
        id: win
        width: 220
        height: 120
        visible: true
        color: "#FFFFFF"
        ColorizedIcon {
            id: icon
            x: 10; y: 10; width: 48; height: 48
            color: "#FF0000"
        }
        ColorizedIcon {
            id: bigIcon
            x: 110; y: 10; width: 96; height: 96
            color: "#FF0000"
        }
    }

    function test_icon_documents_data() {
        return ["panel", "search", "sun", "moon", "info", "arrow-up", "arrow-down", "close",
                "folder-open", "chevron-left", "chevron-right", "zoom-out", "zoom-in",
                "fit-page", "rotate-cw", "copy", "file-text", "lock"].map(n => ({ tag: n, name: n }))
    }

    // Every icon decodes at 24 px and is drawn only in the wanted colour: each pixel
    // is a blend of red over the white window, never the document's own stroke colour.
    function test_icon_documents(data) {
        const source = "qrc:/qt/qml/Pagix/icons/" + data.name + ".svg"
        compare(IconDocuments.naturalWidth(source), 24)
        icon.source = source
        waitForRendering(icon)
        const shot = grabImage(icon)
        let solid = 0
        for (let y = 0; y < 48; ++y) {
            for (let x = 0; x < 48; ++x) {
                const p = shot.pixel(x, y)
                const r = Math.round(p.r * 255), g = Math.round(p.g * 255), b = Math.round(p.b * 255)
                if (r !== 255 || Math.abs(g - b) > 1)
                    fail("pixel " + x + "," + y + " is " + p)
                if (g < 20) ++solid
            }
        }
        verify(solid > 20, "solid pixels: " + solid)
    }

    function test_empty_and_broken_sources_have_no_width() {
        compare(IconDocuments.naturalWidth(""), 0)
        compare(IconDocuments.naturalWidth("qrc:/qt/qml/Pagix/icons/missing.svg"), 0)
        compare(IconDocuments.naturalWidth("https://example.invalid/a.svg"), 0)
        icon.source = ""
        waitForRendering(icon)
        const shot = grabImage(icon)
        verify(Qt.colorEqual(shot.pixel(24, 24), "#FFFFFF"))
    }

    // The dialogs' cross and padlock keep their outlines: points (in a 96 px drawing, 4 px
    // per unit of the 24-unit box) on the strokes and beside them.
    function test_dialog_icon_outlines_data() {
        return [
            { tag: "cross ends", name: "close", on: [[21, 21], [74, 21], [21, 74], [74, 74], [48, 48]],
              off: [[48, 20], [20, 48], [48, 76]] },
            { tag: "padlock body", name: "lock", on: [[12, 64], [83, 64], [48, 88], [30, 40]],
              off: [[30, 76], [66, 76], [20, 30]] },
            { tag: "padlock shackle and keyhole", name: "lock", on: [[48, 7], [28, 30], [68, 30], [54, 64]],
              off: [[48, 20], [48, 76]] },
        ]
    }
    function test_dialog_icon_outlines(data) {
        bigIcon.source = "qrc:/qt/qml/Pagix/icons/" + data.name + ".svg"
        waitForRendering(bigIcon)
        const shot = grabImage(bigIcon)
        for (const [x, y] of data.on)
            verify(shot.pixel(x, y).g < 0.35, data.name + " stroke at " + x + "," + y + ": " + shot.pixel(x, y))
        for (const [x, y] of data.off)
            verify(shot.pixel(x, y).g > 0.95, data.name + " clear at " + x + "," + y + ": " + shot.pixel(x, y))
    }
}
