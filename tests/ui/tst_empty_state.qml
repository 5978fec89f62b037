import QtQuick
import QtQuick.Window
import QtTest
import Pagix
import PagixTest
import "helpers"

UiTestCase {
    id: testCase
    name: "EmptyState"
    when: windowShown

    Window {
        id: win
        width: 1000
        height: 700
        visible: true
        color: "#EDF4F5"

        Item {
            id: keyScope
            anchors.fill: parent
            focus: true
            property var passedKeys: []
            Keys.onPressed: (event) => passedKeys.push(event.key)
        }
    }

    Component {
        id: screenComponent
        EmptyState { width: 900; height: 640 }
    }
    Component { id: spyComponent; SignalSpy { signalName: "openFile" } }

    function initTestCase() {
        win.requestActivate()
        tryVerify(() => win.active)
    }

    function init() {
        keyScope.forceActiveFocus()
        keyScope.passedKeys = []
    }

    function rectIn(item, root) {
        const p = item.mapToItem(root, 0, 0)
        return [p.x, p.y, item.width, item.height]
    }
    function make(props) {
        const screen = createTemporaryObject(screenComponent, keyScope, props || {})
        const spy = createTemporaryObject(spyComponent, testCase, { target: screen })
        return { screen: screen, spy: spy, button: find(screen, "emptyStateOpenButton") }
    }

    // Everything starts 60 from the left; the texts and the button take W − 120 (the
    // button at least 32); the column is centred vertically between 60 px paddings.
    function test_geometry_data() {
        return [
            { tag: "wide", w: 900, h: 640, textWidth: 780, buttonWidth: 780 },
            { tag: "narrow", w: 150, h: 640, textWidth: 30, buttonWidth: 32 },
        ]
    }
    function test_geometry(data) {
        const s = make({ width: data.w, height: data.h })
        const card = find(s.screen, "emptyStateLogoCard")
        const tagline = find(s.screen, "emptyStateTagline")
        const hint = find(s.screen, "emptyStateHint")
        const group = 87 + tagline.height + hint.height + 40 + 60
        const top = 60 + (data.h - 120 - group) / 2
        compare(rectIn(card, s.screen), [60, top, 216, 87])
        compare(rectIn(tagline, s.screen), [60, top + 107, data.textWidth, tagline.implicitHeight])
        compare(rectIn(hint, s.screen), [60, top + 127 + tagline.height, data.textWidth, hint.implicitHeight])
        compare(rectIn(s.button, s.screen), [60, top + 147 + tagline.height + hint.height, data.buttonWidth, 40])
        compare(rectIn(find(s.screen, "emptyStateLogo"), card), [13, 6, 190, 76])
        compare(tagline.font.pixelSize, 25)
        compare(hint.font.pixelSize, 13)
        compare(hint.lineCount, 2)
        verify(tagline.clip && hint.clip, "texts are clipped, never wrapped")
        compare(tagline.horizontalAlignment, Text.AlignHCenter)
    }

    function test_texts_and_accessibility() {
        const s = make()
        const tagline = find(s.screen, "emptyStateTagline")
        const hint = find(s.screen, "emptyStateHint")
        compare(AccessibilityProbe.name(tagline), "가볍게 열고, 편안하게 읽다.")
        compare(AccessibilityProbe.name(hint), "PDF 문서를 선택해 시작하세요.\n문서는 내 PC에서 처리됩니다.")
        compare(AccessibilityProbe.name(s.button), "PDF 파일 열기")
        compare(find(s.button, "buttonLabel").text, "PDF 파일 열기")
        mouseMove(s.button, 20, 20)
        tryCompare(s.button, "tooltipShown", true)
        compare(findChild(s.button, "tooltipPopup").text, "PDF 파일 열기")
        compare(AccessibilityProbe.role(find(s.screen, "emptyStateLogo")), 0x28)  // QAccessible::Graphic
    }

    function test_colours_data() {
        return [
            { tag: "light", dark: false, tagline: "#303A3F", hint: "#6D7B82", label: "#3D494F", button: "#FFFFFF" },
            { tag: "dark", dark: true, tagline: "#E6ECF5", hint: "#A9B6CB", label: "#E5EBF5", button: "#303C4E" },
        ]
    }
    function test_colours(data) {
        const s = make({ darkMode: data.dark })
        verify(Qt.colorEqual(find(s.screen, "emptyStateTagline").color, data.tagline))
        verify(Qt.colorEqual(find(s.screen, "emptyStateHint").color, data.hint))
        verify(Qt.colorEqual(find(s.button, "buttonLabel").color, data.label))
        waitForRendering(s.screen)
        const shot = grabImage(s.screen)
        const card = find(s.screen, "emptyStateLogoCard")
        compare(rgb(shot.pixel(card.x + 4, card.y + 43)), [255, 255, 255], "the logo card stays white")
        compare(rgb(shot.pixel(s.button.x + s.button.width - 6, s.button.y + 20)), hex(Qt.color(data.button)))
        // The file icon and the label sit centred together between 10 px paddings.
        const icon = find(s.button, "buttonIcon")
        const label = find(s.button, "buttonLabel")
        const iconX = icon.mapToItem(s.button, 0, 0).x
        const labelEnd = label.mapToItem(s.button, 0, 0).x + label.implicitWidth
        fuzzyCompare(iconX, s.button.width - labelEnd, 1)
        compare(label.mapToItem(s.button, 0, 0).x - iconX, 26)
    }

    // A click (focusing the button), Enter or Space on the focused button, or the
    // accessibility action opens the file dialog once; other keys reach the window.
    function test_activation_data() {
        return [
            { tag: "click", act: (b) => mouseClick(b), count: 1 },
            { tag: "Return", act: (b) => { b.takeFocus(); keyClick(Qt.Key_Return) }, count: 1 },
            { tag: "Enter with Ctrl", act: (b) => { b.takeFocus(); keyClick(Qt.Key_Enter, Qt.ControlModifier) }, count: 1,
              passed: Qt.Key_Control },
            { tag: "Space", act: (b) => { b.takeFocus(); keyClick(Qt.Key_Space) }, count: 1 },
            { tag: "repeated Return", act: (b) => { b.takeFocus(); for (let i = 0; i < 3; ++i) keyPress(Qt.Key_Return); keyRelease(Qt.Key_Return) }, count: 3 },
            { tag: "letter o", act: (b) => { b.takeFocus(); keyClick(Qt.Key_O) }, count: 0, passed: Qt.Key_O },
            { tag: "accessibility", act: (b) => AccessibilityProbe.doAction(b, "Press"), count: 1 },
        ]
    }
    function test_activation(data) {
        const s = make()
        data.act(s.button)
        compare(s.spy.count, data.count)
        compare(keyScope.passedKeys, data.passed ? [data.passed] : [])
        compare(find(s.button, "iconButtonBody").border.width, 2)
    }

    // A new welcome screen takes no focus and carries no hover or focus look.
    function test_no_focus_of_its_own() {
        const s = make()
        verify(keyScope.activeFocus)
        compare(find(s.button, "iconButtonBody").border.width, 0)
    }
}
