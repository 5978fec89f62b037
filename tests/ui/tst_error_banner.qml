import QtQuick
import QtQuick.Window
import QtTest
import Pagix
import PagixTest
import "helpers"

UiTestCase {
    id: testCase
    name: "ErrorBanner"
    when: windowShown

    Window {
        id: win
        width: 700
        height: 400
        visible: true
        color: "#000000"

        Item {
            id: keyScope
            anchors.fill: parent
            focus: true
            property var passedKeys: []
            Keys.onPressed: (event) => passedKeys.push(event.key)

            ErrorBanner {
                id: banner
                x: 20; y: 20; width: 500
                // As the window gives it: at least 49, else its own height.
                height: Math.max(49, implicitHeight)
                text: "짧은 오류"
            }
        }
    }

    SignalSpy { id: dismissals; target: banner; signalName: "dismiss" }

    function initTestCase() {
        win.requestActivate()
        tryVerify(() => win.active)
    }

    function init() {
        banner.text = "짧은 오류"
        banner.width = 500
        banner.height = Qt.binding(() => Math.max(49, banner.implicitHeight))
        banner.darkMode = false
        keyScope.forceActiveFocus()
        keyScope.passedKeys = []
        dismissals.clear()
        mouseMove(win.contentItem, 690, 390)
    }

    function message() { return find(banner, "errorBannerMessage") }
    function closeButton() { return find(banner, "errorBannerCloseButton") }
    function rectIn(item) {
        const p = item.mapToItem(banner, 0, 0)
        return [p.x, p.y, item.width, item.height]
    }

    // One line: 52 high, the message beside the button; more lines make it taller and
    // keep the button at the top right.
    function test_geometry_data() {
        let longText = ""
        for (let i = 0; i < 30; ++i) longText += "문서를 열 수 없습니다 "
        return [
            { tag: "one line", text: "짧은 오류", height: 52 },
            { tag: "a single space", text: " ", height: 52 },
            { tag: "wrapped", text: longText, height: -1 },
        ]
    }
    function test_geometry(data) {
        banner.text = data.text
        if (data.height > 0) {
            compare(banner.implicitHeight, data.height)
        } else {
            verify(message().lineCount > 2)
            compare(banner.implicitHeight, message().contentHeight + 20)
        }
        compare(rectIn(message()), [10, 10, 500 - 64, banner.height - 20])
        compare(rectIn(closeButton()), [500 - 42, 10, 32, 32])
        compare(AccessibilityProbe.name(message()), data.text)
    }

    // Text is shown as it is (never as markup), wrapped at words and clipped at the box.
    function test_plain_wrapped_clipped_text() {
        banner.text = "<b>굵게</b> &amp;"
        compare(message().lineCount, 1)
        const plainWidth = message().implicitWidth
        banner.text = "굵게 &"
        verify(plainWidth > message().implicitWidth, "markup shown as written")
        verify(message().clip)
        compare(message().elide, Text.ElideNone)
        compare(message().wrapMode, Text.WordWrap)
        // Squeezed below its text, the box clips what does not fit.
        let longText = ""
        for (let i = 0; i < 20; ++i) longText += "오류 "
        banner.text = longText
        banner.width = 120
        banner.height = 52
        verify(message().contentHeight > message().height)
    }

    function test_colours_data() {
        return [
            { tag: "light", dark: false, band: "#F8ECE9", text: "#804748", button: "#FFFFFF", hover: "#EEF2F4" },
            { tag: "dark", dark: true, band: "#493C4B", text: "#F2D8DD", button: "#303C4E", hover: "#435169" },
        ]
    }
    // A banner of its own, away from where earlier tests left the pointer.
    Component {
        id: bannerComponent
        ErrorBanner { x: 20; y: 250; width: 500; height: 52; text: "오류" }
    }
    function test_colours(data) {
        const own = createTemporaryObject(bannerComponent, keyScope, { darkMode: data.dark })
        compare(own.radius, 16)
        waitForRendering(own)
        let shot = grabImage(own)
        compare(rgb(shot.pixel(250, 3)), hex(Qt.color(data.band)))
        compare(rgb(shot.pixel(500 - 26, 12)), hex(Qt.color(data.button)))
        verify(Qt.colorEqual(find(own, "errorBannerMessage").color, data.text))
        mouseMove(find(own, "errorBannerCloseButton"), 3, 3)
        waitForRendering(own)
        shot = grabImage(own)
        compare(rgb(shot.pixel(500 - 26, 12)), hex(Qt.color(data.hover)))
        // Switching the theme recolours the shown banner at once.
        own.darkMode = !data.dark
        verify(!Qt.colorEqual(own.color, data.band))
    }

    // The close button: a click (which focuses it first), Enter or Space, or the
    // accessibility action asks for the dismissal; other keys go on to the window.
    function test_close_button_data() {
        return [
            { tag: "click", act: () => mouseClick(closeButton()), count: 1, focused: true },
            { tag: "Return", act: () => { closeButton().takeFocus(); keyClick(Qt.Key_Return) }, count: 1, focused: true },
            { tag: "Enter", act: () => { closeButton().takeFocus(); keyClick(Qt.Key_Enter) }, count: 1, focused: true },
            { tag: "Space", act: () => { closeButton().takeFocus(); keyClick(Qt.Key_Space) }, count: 1, focused: true },
            { tag: "Escape", act: () => { closeButton().takeFocus(); keyClick(Qt.Key_Escape) }, count: 0, focused: true,
              passed: Qt.Key_Escape },
            { tag: "letter", act: () => { closeButton().takeFocus(); keyClick(Qt.Key_X) }, count: 0, focused: true,
              passed: Qt.Key_X },
            { tag: "accessibility", act: () => AccessibilityProbe.doAction(closeButton(), "Press"), count: 1, focused: true },
        ]
    }
    function test_close_button(data) {
        data.act()
        compare(dismissals.count, data.count)
        compare(keyScope.passedKeys, data.passed ? [data.passed] : [])
        compare(find(closeButton(), "iconButtonBody").border.width, data.focused ? 2 : 0)
        compare(AccessibilityProbe.name(closeButton()), "오류 메시지 닫기")
    }

    // The tooltip opens after the pointer rests on the button and closes when it leaves.
    function test_tooltip() {
        mouseMove(closeButton(), 10, 10)
        verify(!closeButton().tooltipShown)
        tryCompare(closeButton(), "tooltipShown", true)
        compare(findChild(closeButton(), "tooltipPopup").text, "오류 메시지 닫기")
        mouseMove(win.contentItem, 690, 390)
        tryCompare(closeButton(), "tooltipShown", false)
    }
}
