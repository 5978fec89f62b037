import QtQuick
import QtQuick.Controls
import Pagix

// The floating command bar over the bottom of the document frame. It holds no state:
// it shows the window's values and raises its signals.
Item {
    id: root

    property bool darkMode: Theme.windowDarkMode(Window.window)
    property int currentPage: 1
    property int pageCount: 0
    property real zoomPercent: 100
    property int pagesPerView: 1
    property bool hasPreviousPage: false
    property bool hasNextPage: false

    // Keyboard focus on a control that did not come from a pointer click.
    readonly property bool inUse: pageField.activeFocus || anyButton(function (b) { return b.keyboardFocused })
    // Keyboard focus on a control, however it came there.
    readonly property bool hasFocus: pageField.activeFocus || anyButton(function (b) { return b.activeFocus })
    readonly property bool pageFieldHasFocus: pageField.activeFocus
    readonly property color separatorColor: Theme.colors(darkMode).toolbarSeparator
    readonly property var buttons: [openButton, previousButton, nextButton, zoomOutButton, zoomInButton,
                                    fitButton, rotateButton, copyButton].concat(pagesPerViewButtons)
    // The pages-per-view buttons, in their model's order, as the repeater makes them.
    property var pagesPerViewButtons: []

    signal openFile()
    signal previousPages()
    signal nextPages()
    signal zoomOut()
    signal zoomIn()
    signal fitPage()
    signal rotateClockwise()
    signal copySelection()
    signal setPagesPerView(int count)
    signal pageNumberEntered(int page)

    function anyButton(test) {
        for (var i = 0; i < buttons.length; ++i)
            if (test(buttons[i])) return true
        return false
    }

    // The locale's decimal separator; a "." is no separator where the locale has another.
    property string decimalPoint: Qt.locale().decimalPoint

    // The page number typed in the field, or null when the text is not a number: a decimal
    // in standard notation (no spaces, no hex, no "nan" or "inf"), taken in single
    // precision, rounded half away from zero and saturated to a 32-bit int.
    function parsePageNumber(text) {
        if (decimalPoint !== ".") {
            if (text.indexOf(".") >= 0) return null
            text = text.split(decimalPoint).join(".")
        }
        if (!/^[+-]?([0-9]+[.]?[0-9]*|[.][0-9]+)([eE][+-]?[0-9]+)?$/.test(text)) return null
        var v = Math.fround(Number(text))
        var r = v < 0 ? -Math.floor(-v + 0.5) : Math.floor(v + 0.5)
        return Math.max(-2147483648, Math.min(2147483647, r))
    }

    // F6: the open-file button takes the focus as from the keyboard.
    function focusOpenButton() {
        openButton.focusFromPointer = false
        openButton.takeFocus()
    }

    // True from the first time the bar can be seen: shown, not faded out to nothing.
    property bool shownOnce: false
    readonly property bool showing: visible && opacity > 0
    onShowingChanged: if (showing) shownOnce = true
    Component.onCompleted: if (showing) shownOnce = true

    // Drop shadow of the body: 5 px down, blur 18 px, the same in both themes. Made when the
    // bar first shows: the blurred picture costs a few milliseconds and a texture of the bar's
    // size, which a bar that stays hidden after an open has no use for.
    Loader {
        objectName: "toolbarShadowLoader"
        active: root.shownOnce
        sourceComponent: SoftShadow {
            objectName: "toolbarShadow"
            x: -margin; y: 5 - margin
            width: root.width + 2 * margin; height: root.height + 2 * margin
            cornerRadius: 28
            blurRadius: 18
            color: Theme.toolbarShadow
        }
    }

    Rectangle {
        id: body
        objectName: "toolbarBody"
        anchors.fill: parent
        radius: 28
        color: Theme.colors(root.darkMode).toolbarBody
        border.width: 1
        border.color: root.separatorColor
        Accessible.role: Accessible.Grouping
        Accessible.name: "문서 도구 모음"

        // Padding 10, spacing 4, centred; 577 px of fixed cells, which run past a narrower body.
        Row {
            id: row
            x: root.width >= 577 ? (root.width - 577) / 2 + 10 : 10
            y: 12
            spacing: 4

            IconButton {
                id: openButton; objectName: "openFileButton"
                width: 40; height: Theme.controlSize
                icon: "qrc:/qt/qml/Pagix/icons/folder-open.svg"; tooltip: "파일 열기"
                onClicked: root.openFile()
            }
            IconButton {
                id: previousButton; objectName: "previousPageButton"
                width: Theme.controlSize; height: Theme.controlSize
                icon: "qrc:/qt/qml/Pagix/icons/chevron-left.svg"
                tooltip: root.pagesPerView === 1 ? "이전 페이지" : "이전 페이지 묶음"
                enabled: root.hasPreviousPage
                onClicked: root.previousPages()
            }
            TextField {
                id: pageField; objectName: "pageNumberField"
                width: 44; height: Math.max(contentHeight + topPadding + bottomPadding, Theme.controlSize)
                horizontalAlignment: TextInput.AlignHCenter
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                leftPadding: 4; rightPadding: 4; topPadding: 4; bottomPadding: 4
                text: String(root.currentPage)
                Accessible.role: Accessible.EditableText
                Accessible.name: "페이지 번호"
                onAccepted: {
                    var page = root.parsePageNumber(text)
                    if (page === null) return
                    root.pageNumberEntered(page)
                    // The field shows the page that is current: a page the controller does
                    // not move to (it writes nothing then) must not stay in it.
                    text = String(root.currentPage)
                }
                Connections {
                    target: root
                    function onCurrentPageChanged() { pageField.text = String(root.currentPage) }
                }
            }
            Text {
                objectName: "pageCountText"
                width: 38; height: Theme.controlSize
                text: "/ " + root.pageCount
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionTextSize
                verticalAlignment: Text.AlignVCenter
                color: Theme.colors(root.darkMode).secondaryText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            IconButton {
                id: nextButton; objectName: "nextPageButton"
                width: Theme.controlSize; height: Theme.controlSize
                icon: "qrc:/qt/qml/Pagix/icons/chevron-right.svg"
                tooltip: root.pagesPerView === 1 ? "다음 페이지" : "다음 페이지 묶음"
                enabled: root.hasNextPage
                onClicked: root.nextPages()
            }
            Rectangle { objectName: "toolbarSeparator"; width: 1; height: Theme.controlSize; color: root.separatorColor }
            IconButton {
                id: zoomOutButton; objectName: "zoomOutButton"
                width: Theme.controlSize; height: Theme.controlSize
                icon: "qrc:/qt/qml/Pagix/icons/zoom-out.svg"; tooltip: "축소"
                onClicked: root.zoomOut()
            }
            Text {
                objectName: "zoomText"
                width: 48; height: Theme.controlSize
                text: (root.zoomPercent < 0 ? -Math.floor(-root.zoomPercent + 0.5)
                                            : Math.floor(root.zoomPercent + 0.5)) + "%"
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionTextSize
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                color: Theme.colors(root.darkMode).text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            IconButton {
                id: zoomInButton; objectName: "zoomInButton"
                width: Theme.controlSize; height: Theme.controlSize
                icon: "qrc:/qt/qml/Pagix/icons/zoom-in.svg"; tooltip: "확대"
                onClicked: root.zoomIn()
            }
            Rectangle { width: 1; height: Theme.controlSize; color: root.separatorColor }
            IconButton {
                id: fitButton; objectName: "fitPageButton"
                width: Theme.controlSize; height: Theme.controlSize
                icon: "qrc:/qt/qml/Pagix/icons/fit-page.svg"; tooltip: "페이지 맞춤"
                onClicked: root.fitPage()
            }
            IconButton {
                id: rotateButton; objectName: "rotateButton"
                width: Theme.controlSize; height: Theme.controlSize
                icon: "qrc:/qt/qml/Pagix/icons/rotate-cw.svg"; tooltip: "시계 방향 회전"
                onClicked: root.rotateClockwise()
            }
            IconButton {
                id: copyButton; objectName: "copySelectionButton"
                width: Theme.controlSize; height: Theme.controlSize
                icon: "qrc:/qt/qml/Pagix/icons/copy.svg"; tooltip: "선택한 텍스트 복사"
                onClicked: root.copySelection()
            }
            Rectangle { width: 1; height: Theme.controlSize; color: root.separatorColor }
            Rectangle {
                objectName: "pagesPerViewGroup"
                width: 104; height: Theme.controlSize
                radius: 16
                color: Theme.colors(root.darkMode).pagesPerViewGroup
                Accessible.role: Accessible.Grouping
                Accessible.name: "분할 보기"

                Repeater {
                    model: [{ count: 1, name: "onePageButton" }, { count: 2, name: "twoPagesButton" },
                            { count: 4, name: "fourPagesButton" }]
                    delegate: IconButton {
                        required property var modelData
                        required property int index
                        objectName: modelData.name
                        x: 2 + 34 * index; y: 2; width: 32; height: 28
                        label: String(modelData.count); tooltip: modelData.count + "장 보기"; contentPadding: 10
                        checked: root.pagesPerView === modelData.count
                        onClicked: root.setPagesPerView(modelData.count)
                    }
                    onItemAdded: (index, item) => {
                        const added = root.pagesPerViewButtons.slice()
                        added[index] = item
                        root.pagesPerViewButtons = added
                    }
                }
            }
        }
    }
}
