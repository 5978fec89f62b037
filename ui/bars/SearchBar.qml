import QtQuick
import QtQuick.Controls
import Pagix

// The search row at the top of the main column: field, run search, result text,
// previous and next result, close. The window decides when it is shown.
Rectangle {
    id: root

    property bool darkMode: Theme.windowDarkMode(Window.window)
    property string searchQuery
    property string searchStatus
    readonly property string fieldText: field.text
    readonly property bool fieldHasFocus: field.activeFocus

    signal submitSearch(string query)
    signal previousHit()
    signal nextHit()
    signal closeRequested()

    function focusField() { field.forceActiveFocus(Qt.OtherFocusReason) }

    // The field's text as submitted: a Hangul syllable still being composed belongs to it,
    // so the input method is asked to commit it; where none does, it is put in by hand.
    function submittedText() {
        if (field.preeditText.length === 0) return field.text
        var position = field.cursorPosition
        var composed = field.text.slice(0, position) + field.preeditText + field.text.slice(position)
        Qt.inputMethod.commit()
        return field.preeditText.length === 0 ? field.text : composed
    }

    radius: 18
    color: Theme.colors(darkMode).surface

    // Row: padding 4, spacing 7; the field takes what the fixed cells leave (at least 160).
    readonly property real fieldWidth: Math.max(160, width - 8 - 4 * Theme.controlSize - 110 - 5 * 7)

    TextField {
        id: field
        objectName: "searchField"
        x: 4; y: 4
        width: root.fieldWidth
        height: Math.max(root.height - 8, contentHeight + topPadding + bottomPadding, Theme.controlSize)
        placeholderText: "문서에서 찾기"
        topPadding: 4; bottomPadding: 4
        text: root.searchQuery
        // The first edit takes the text over from the controller's query.
        onTextEdited: text = text
        onAccepted: root.submitSearch(root.submittedText())
        Accessible.role: Accessible.EditableText
        Accessible.name: "문서에서 검색"
    }
    IconButton {
        id: runButton
        objectName: "runSearchButton"
        x: field.x + field.width + 7; y: 4; width: Theme.controlSize; height: Theme.controlSize
        icon: "qrc:/qt/qml/Pagix/icons/search.svg"
        tooltip: "검색 실행"
        onClicked: root.submitSearch(root.submittedText())
    }
    Text {
        id: statusText
        objectName: "searchStatusText"
        x: runButton.x + Theme.controlSize + 7; y: 4; width: 110; height: root.height - 8
        text: root.searchStatus
        textFormat: Text.PlainText
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: Theme.smallTextSize
        color: Theme.colors(root.darkMode).secondaryText
        Accessible.role: Accessible.StaticText
        Accessible.name: root.searchStatus
    }
    IconButton {
        id: previousButton
        objectName: "previousResultButton"
        x: statusText.x + 110 + 7; y: 4; width: Theme.controlSize; height: Theme.controlSize
        icon: "qrc:/qt/qml/Pagix/icons/arrow-up.svg"
        tooltip: "이전 검색 결과"
        onClicked: root.previousHit()
    }
    IconButton {
        id: nextButton
        objectName: "nextResultButton"
        x: previousButton.x + Theme.controlSize + 7; y: 4; width: Theme.controlSize; height: Theme.controlSize
        icon: "qrc:/qt/qml/Pagix/icons/arrow-down.svg"
        tooltip: "다음 검색 결과"
        onClicked: root.nextHit()
    }
    IconButton {
        objectName: "closeSearchButton"
        x: nextButton.x + Theme.controlSize + 7; y: 4; width: Theme.controlSize; height: Theme.controlSize
        icon: "qrc:/qt/qml/Pagix/icons/close.svg"
        tooltip: "검색 닫기"
        onClicked: root.closeRequested()
    }
}
