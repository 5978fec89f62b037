import QtQuick
import QtQuick.Window
import QtTest
import Pagix
import PagixTest
import "helpers"

UiTestCase {
    name: "RgbaImage"
    when: windowShown

    Window {
        id: win
        width: 200
        height: 200
        visible: true
        color: "#FFFFFF"
        RgbaImage {
            id: item
            x: 20; y: 20; width: 100; height: 60
        }
        // A clipping box below the item, as the thumbnail list and the page view are.
        Item {
            id: clipBox
            x: 20; y: 100; width: 100; height: 40
            clip: true
            RgbaImage {
                id: clipped
                x: 0; width: 100; height: 40
            }
        }
    }

    function init() {
        item.width = 100
        item.height = 60
        item.image = TestImages.null()
        clipped.image = TestImages.null()
    }

    function near(p, expected, tolerance) {
        const got = rgb(p)
        for (let i = 0; i < 3; ++i)
            if (Math.abs(got[i] - expected[i]) > tolerance)
                return false
        return true
    }

    function expectPixel(shot, x, y, expected, what) {
        verify(near(shot.pixel(x, y), expected, 3),
               what + ": pixel " + x + "," + y + " is " + rgb(shot.pixel(x, y)) + ", wanted " + expected)
    }

    // A small image fills the whole item, scaled up, and draws nothing outside it.
    function test_fills_item_scaled() {
        item.image = TestImages.halves(4, 2, "#FF0000", "#0000FF")
        waitForRendering(item)
        const shot = grabImage(win.contentItem)
        expectPixel(shot, 22, 22, [255, 0, 0], "top left")
        expectPixel(shot, 40, 78, [255, 0, 0], "bottom of left half")
        expectPixel(shot, 117, 22, [0, 0, 255], "top right")
        expectPixel(shot, 100, 78, [0, 0, 255], "bottom of right half")
        expectPixel(shot, 18, 50, [255, 255, 255], "left of the item")
        expectPixel(shot, 122, 50, [255, 255, 255], "right of the item")
        expectPixel(shot, 60, 82, [255, 255, 255], "below the item")
        // Linear filtering: the middle of the item is a blend of the halves, not either one.
        const middle = rgb(shot.pixel(70, 50))
        verify(middle[0] > 40 && middle[2] > 40, "blended middle: " + middle)
    }

    // The texture follows a new image and the item's new size; a null image draws nothing.
    function test_follows_image_and_size_data() {
        return [
            { tag: "new colour", next: () => TestImages.solid(8, 8, "#00FF00"), w: 100, h: 60,
              inside: [0, 255, 0] },
            { tag: "resized", next: () => item.image, w: 160, h: 150, inside: [255, 0, 0] },
            { tag: "null image", next: () => TestImages.null(), w: 100, h: 60, inside: [255, 255, 255] },
        ]
    }

    function test_follows_image_and_size(data) {
        item.image = TestImages.solid(8, 8, "#FF0000")
        waitForRendering(item)
        expectPixel(grabImage(win.contentItem), 50, 50, [255, 0, 0], "first image")
        item.image = data.next()
        item.width = data.w
        item.height = data.h
        waitForRendering(win.contentItem)
        const shot = grabImage(win.contentItem)
        expectPixel(shot, 20 + data.w - 3, 20 + data.h - 3, data.inside, "inside corner")
        expectPixel(shot, 20 + data.w + 3, 20 + data.h + 3, [255, 255, 255], "outside corner")
    }

    // A clipping item above the image bounds it, also when the image lies wholly outside it
    // (the window's coordinates: the box spans y 100 to 140, the window ends at 200).
    function test_clipped_by_the_item_above_data() {
        return [
            { tag: "partly inside", y: 20, red: [125, 138], white: [142, 160] },
            { tag: "wholly outside", y: 50, red: [], white: [150, 160, 185] },
        ]
    }

    function test_clipped_by_the_item_above(data) {
        clipped.y = data.y
        clipped.image = TestImages.solid(8, 8, "#FF0000")
        waitForRendering(win.contentItem)
        const shot = grabImage(win.contentItem)
        for (const y of data.red)
            expectPixel(shot, 50, y, [255, 0, 0], "inside the box")
        for (const y of data.white)
            expectPixel(shot, 50, y, [255, 255, 255], "outside the box")
        clipped.y = 0
    }

    // Setting the very same image again is no change.
    function test_same_image_is_no_change() {
        const image = TestImages.solid(8, 8, "#FF0000")
        item.image = image
        const spy = createTemporaryQmlObject("import QtTest; SignalSpy { signalName: 'imageChanged' }", item)
        spy.target = item
        item.image = image
        compare(spy.count, 0)
        item.image = TestImages.solid(8, 8, "#FF0000")
        compare(spy.count, 1)
    }
}
