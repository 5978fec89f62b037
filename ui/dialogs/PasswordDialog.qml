import QtQuick
import QtQuick.Controls
import Pagix

// Prompt for the password of a protected document: a dimmed layer over the whole
// window with a centred card. The window creates a fresh one for every request and
// drops it when the controller clears the request; the typed text lives only in the
// field and leaves it once, through submitPassword.
Rectangle {
    id: root
    objectName: "passwordDialog"

    property bool darkMode: Theme.windowDarkMode(Window.window)

    signal submitPassword(string password)
    signal cancelPassword()

    // Called by the window right after it has created the dialog.
    function focusField() { field.forceActiveFocus(Qt.OtherFocusReason) }

    // The text is read, the field emptied (which drops its undo history too) and only
    // then handed on, so nothing of it stays behind in the dialog, and nothing here
    // runs after a handler that may release the dialog.
    function submit() {
        const password = field.text
        field.text = ""
        root.submitPassword(password)
    }

    color: Theme.dialogBackdrop

    // Takes every press, wheel turn and hover that nothing in the card takes, so the
    // window under the dialog sees none of them; a click here submits nothing.
    MouseArea {
        objectName: "passwordBackdropTouch"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onPressed: keyScope.forceActiveFocus(Qt.MouseFocusReason)
        onWheel: (wheel) => { wheel.accepted = true }
    }

    // Receives every key that the field and the buttons leave: Escape cancels from
    // anywhere in the dialog, whatever the modifiers.
    Item {
        id: keyScope
        objectName: "passwordKeyScope"
        anchors.fill: parent
        activeFocusOnTab: true

        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_Escape) {
                event.accepted = true
                root.cancelPassword()
            } else {
                event.accepted = false
            }
        }

        Rectangle {
            id: card
            objectName: "passwordCard"
            x: (root.width - 390) / 2
            y: (root.height - 225) / 2
            width: 390
            height: 225
            radius: 25
            color: Theme.colors(root.darkMode).surface
            Accessible.role: Accessible.Grouping
            Accessible.name: "PDF 문서 비밀번호"

            // Vertical box: 27 px padding at both ends, 15 px between rows; rows keep
            // their natural heights and the room left over goes in equal shares to the
            // two texts, the only rows that may grow.
            readonly property real titleHeight: Math.ceil(title.implicitHeight)
            readonly property real noteHeight: Math.ceil(note.implicitHeight)
            readonly property real fieldHeight: Math.max(Theme.controlSize, field.implicitHeight)
            readonly property real spare: Math.max(0, 225 - 2 * 27 - 3 * 15
                                                   - titleHeight - noteHeight - fieldHeight - 32)

            Text {
                id: title
                objectName: "passwordTitle"
                x: 27
                y: 27
                width: 336
                height: card.titleHeight + card.spare / 2
                text: "암호가 필요한 문서입니다."
                textFormat: Text.PlainText
                font.pixelSize: 19
                color: Theme.colors(root.darkMode).text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            Text {
                id: note
                objectName: "passwordNote"
                x: 27
                y: title.y + title.height + 15
                width: 336
                height: card.noteHeight + card.spare / 2
                text: "비밀번호는 저장하지 않습니다."
                textFormat: Text.PlainText
                font.pixelSize: Theme.captionTextSize
                color: Theme.colors(root.darkMode).secondaryText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            // Masked from the first keystroke, with no way to show the text; copy and cut
            // of a masked field give nothing (the toolkit's rule for password echo), and
            // input methods are told not to learn or predict it.
            TextField {
                id: field
                objectName: "passwordField"
                x: 27
                y: note.y + note.height + 15
                width: 336
                height: card.fieldHeight
                echoMode: TextInput.Password
                passwordMaskDelay: 0
                inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
                                  | Qt.ImhNoAutoUppercase
                placeholderText: "문서 비밀번호"
                Accessible.role: Accessible.EditableText
                Accessible.name: "문서 비밀번호"
                Accessible.passwordEdit: true
                onAccepted: root.submit()
                // Undo would bring back a password that was deleted or typed over.
                Keys.onPressed: (event) => {
                    event.accepted = event.matches(StandardKey.Undo) || event.matches(StandardKey.Redo)
                }
            }

            SecretFieldAccessibility {
                field: field
                name: "문서 비밀번호"
                description: field.placeholderText
            }

            // Two buttons in 336 px, 12 apart: each its content width plus half of what
            // is left, so they differ by the difference of their labels.
            Item {
                id: buttonRow
                objectName: "passwordButtonRow"
                x: 27
                y: field.y + field.height + 15
                width: 336
                height: Theme.controlSize

                readonly property real extra: width - 12 - cancelButton.implicitWidth - submitButton.implicitWidth

                IconButton {
                    id: cancelButton
                    objectName: "passwordCancelButton"
                    x: 0
                    y: 0
                    width: Math.max(Theme.controlSize, implicitWidth + buttonRow.extra / 2)
                    height: Theme.controlSize
                    cornerRadius: Theme.buttonRadius
                    contentPadding: 10
                    darkMode: root.darkMode
                    icon: "qrc:/qt/qml/Pagix/icons/close.svg"
                    label: "취소"
                    tooltip: "취소"
                    onClicked: root.cancelPassword()
                }

                IconButton {
                    id: submitButton
                    objectName: "passwordSubmitButton"
                    x: cancelButton.width + 12
                    y: 0
                    width: Math.max(Theme.controlSize, implicitWidth + buttonRow.extra / 2)
                    height: Theme.controlSize
                    cornerRadius: Theme.buttonRadius
                    contentPadding: 10
                    darkMode: root.darkMode
                    icon: "qrc:/qt/qml/Pagix/icons/lock.svg"
                    label: "문서 열기"
                    tooltip: "문서 열기"
                    onClicked: root.submit()
                }
            }
        }
    }
}
