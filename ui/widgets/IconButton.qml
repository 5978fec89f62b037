import QtQuick
import QtQuick.Window

// The one button template of the UI. Placeholder with the final interface; the full
// behaviour (focus origins, hover delay, tooltip) replaces this body.
Item {
    id: root

    property url icon
    property string label
    property string tooltip
    property bool checked: false
    property real cornerRadius: 12
    property real contentPadding: 4
    property bool darkMode: Window.window && Window.window.darkMode !== undefined ? Window.window.darkMode : false
    // True while keyboard focus came from a pointer click; owners may clear it before
    // moving focus to the button.
    property bool focusFromPointer: false
    readonly property color foreground: checked ? (darkMode ? "#302B42" : "#FFFFFF")
                                                : (darkMode ? "#E5EBF5" : "#3D494F")
    readonly property bool keyboardFocused: activeFocus && !focusFromPointer

    signal clicked()

    // Gives the button keyboard focus as a program request.
    function takeFocus() { root.forceActiveFocus(Qt.OtherFocusReason) }

    activeFocusOnTab: true
    opacity: enabled ? 1.0 : 0.38

    Rectangle {
        anchors.fill: parent
        radius: root.cornerRadius
        color: root.checked ? (root.darkMode ? "#D8D1F4" : "#282E31")
                            : (mouse.containsMouse ? (root.darkMode ? "#435169" : "#EEF2F4")
                                                   : (root.darkMode ? "#303C4E" : "#FFFFFF"))
        border.width: root.activeFocus ? 2 : 0
        border.color: root.darkMode ? "#AFA8D3" : "#8B83B6"
        Text {
            anchors.centerIn: parent
            text: root.label
            color: root.foreground
            textFormat: Text.PlainText
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: { root.forceActiveFocus(Qt.MouseFocusReason); root.focusFromPointer = true; root.clicked() }
    }
    Keys.onPressed: (event) => {
        root.focusFromPointer = false
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true
            root.clicked()
        }
    }
    Accessible.role: Accessible.Button
    Accessible.name: root.tooltip
    Accessible.onPressAction: {
        if (!root.enabled) return
        root.focusFromPointer = false
        root.takeFocus()
        root.clicked()
    }
}
