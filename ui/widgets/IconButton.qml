import QtQuick
import QtQuick.Window
import QtQuick.Templates as T
import Pagix

// The one button template of the UI: an optional icon and label, hover/checked/focus
// looks, activation by click, Enter/Return/Space and the accessibility default action,
// and a tooltip after the pointer has rested on it for 500 ms.
FocusScope {
    id: root

    property url icon
    property string label
    property string tooltip
    property bool checked: false
    property real cornerRadius: Theme.buttonRadius
    property real contentPadding: 4
    // Length the content row is laid out in: the button's width, so a lone icon is centred.
    property real contentLength: width
    property bool darkMode: Theme.windowDarkMode(Window.window)
    // True while keyboard focus came from a pointer click; owners may clear it before
    // moving focus to the button.
    property bool focusFromPointer: false
    readonly property color foreground: checked ? Theme.colors(darkMode).buttonCheckedForeground
                                                : Theme.colors(darkMode).buttonForeground
    readonly property bool keyboardFocused: focusItem.activeFocus && !focusFromPointer

    readonly property bool hasIcon: IconDocuments.naturalWidth(icon) > 0
    readonly property bool hasLabel: label.length > 0

    signal clicked()

    // Gives the button keyboard focus as a program request.
    function takeFocus() { focusItem.forceActiveFocus(Qt.OtherFocusReason) }

    // Dimmed only by the button's own setting. The window disables its whole content
    // while a dialog is shown (to put it out of reach), which `enabled` also reports, and
    // that must not change how the buttons behind the backdrop look. `enabled` tells the
    // own setting while the parent is enabled; the interceptor sees every later value an
    // owner gives it, whatever the enclosing items say (the first value passes it by).
    property bool ownEnabled: true
    Behavior on enabled { id: enabledWrites }
    Connections {
        target: enabledWrites
        function onTargetValueChanged() { root.ownEnabled = enabledWrites.targetValue }
    }
    onEnabledChanged: if (!parent || parent.enabled) ownEnabled = enabled
    Component.onCompleted: if (!parent || parent.enabled) ownEnabled = enabled
    opacity: ownEnabled ? 1.0 : 0.38
    // The content row's natural size, for owners that leave the size to a layout.
    implicitWidth: 2 * contentPadding + body.groupWidth
    implicitHeight: Math.max(hasIcon ? Theme.iconSize : 0, hasLabel && labelLoader.item ? labelLoader.item.implicitHeight : 0)

    Accessible.role: Accessible.Button
    Accessible.name: root.tooltip
    // The accessibility factory offers this as the button's one action. A hidden button
    // (in a hidden bar) neither acts nor takes the focus, like a disabled one.
    Accessible.onPressAction: {
        if (!root.enabled || !root.visible) return
        root.focusFromPointer = false
        root.takeFocus()
        root.clicked()
    }

    Rectangle {
        id: body
        objectName: "iconButtonBody"
        anchors.fill: parent
        radius: root.cornerRadius
        color: root.checked ? Theme.colors(root.darkMode).buttonCheckedBackground
             : touchArea.hovered ? Theme.colors(root.darkMode).buttonHoveredBackground
             : Theme.colors(root.darkMode).buttonBackground
        border.width: focusItem.activeFocus ? 2 : 0
        border.color: Theme.colors(root.darkMode).accent

        // Content row: the present cells centred as one group between the side paddings.
        readonly property real iconWidth: root.hasIcon ? Theme.iconSize : 0
        readonly property real labelWidth: root.hasLabel && labelLoader.item ? labelLoader.item.implicitWidth : 0
        readonly property real gap: root.hasIcon && root.hasLabel ? 6 : 0
        readonly property real available: Math.max(0, root.contentLength - 2 * root.contentPadding)
        readonly property real groupWidth: iconWidth + gap + labelWidth
        readonly property real groupX: root.contentPadding + Math.max(0, (available - groupWidth) / 2)

        Loader {
            id: iconLoader
            active: root.hasIcon
            x: body.groupX
            y: 0
            width: Theme.iconSize
            height: body.height
            sourceComponent: ButtonIcon {
                objectName: "buttonIcon"
                source: root.icon
                color: root.foreground
            }
        }

        Loader {
            id: labelLoader
            active: root.hasLabel
            x: body.groupX + body.iconWidth + body.gap
            y: 0
            width: Math.max(0, Math.min(body.labelWidth, body.available - body.iconWidth - body.gap))
            height: body.height
            sourceComponent: ButtonLabel {
                objectName: "buttonLabel"
                text: root.label
                color: root.foreground
            }
        }

        // Holds the keyboard focus and handles keys; only Enter, Return and Space are
        // taken, every other key travels on to the enclosing scopes.
        T.Control {
            id: focusItem
            anchors.fill: parent
            focus: true
            focusPolicy: Qt.TabFocus
            hoverEnabled: false
            Accessible.ignored: true

            onActiveFocusChanged: {
                if (activeFocus && (focusReason === Qt.TabFocusReason || focusReason === Qt.BacktabFocusReason))
                    root.focusFromPointer = false
            }
            Keys.onPressed: (event) => {
                root.focusFromPointer = false
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    event.accepted = true
                    root.clicked()
                } else {
                    event.accepted = false
                }
            }
        }

        MouseArea {
            id: touchArea
            // A disabled item still sees hover here, so the hover look asks for both.
            readonly property bool hovered: containsMouse && root.enabled
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton
            hoverEnabled: true
            cursorShape: root.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
            // While a press holds the pointer grab, Qt sends no hover, so the hover
            // handler would miss a drag off the button until the next move after the
            // release; this area follows the grabbed pointer and reports the leave.
            onContainsMouseChanged: {
                if (pressed) body.leftWhilePressed = !containsMouse
                else if (containsMouse) body.leftWhilePressed = false
                if (body.leftWhilePressed) {
                    hoverDelay.stop()
                    root.hideTooltip()
                } else if (containsMouse && hover.hovered && !root.tooltipShown) {
                    hoverDelay.restart()
                }
            }
            onClicked: {
                focusItem.forceActiveFocus(Qt.OtherFocusReason)
                root.focusFromPointer = true
                root.clicked()
            }
        }

        // Where the pointer last was over the button; read when a tooltip is placed.
        property real pointerX: 0
        property real pointerY: 0
        // Set from a drag off the button until the pointer is seen over it again, or
        // seen gone: the hover handler's state is stale meanwhile.
        property bool leftWhilePressed: false
        readonly property bool pointerOver: hover.hovered && !leftWhilePressed

        // Hover delay: 500 ms of rest under the pointer, counted again on every move
        // until the tooltip is shown. A HoverHandler is passive: it takes no input from
        // the items below and keeps working while the button is disabled.
        HoverHandler {
            id: hover
            onHoveredChanged: {
                if (!hovered) body.leftWhilePressed = false
                if (hovered) {
                    hoverDelay.restart()
                } else {
                    hoverDelay.stop()
                    root.hideTooltip()
                }
            }
            // Only a real move counts the delay again: the window also re-sends hover at
            // the same spot whenever something repaints (a blinking text cursor does so
            // about every 500 ms), and that must not keep the tooltip away.
            onPointChanged: {
                const x = point.position.x
                const y = point.position.y
                if (x === body.pointerX && y === body.pointerY) return
                body.pointerX = x
                body.pointerY = y
                // Over the button again after a drag off it and the release.
                if (body.leftWhilePressed && !touchArea.pressed
                        && x >= 0 && y >= 0 && x < body.width && y < body.height)
                    body.leftWhilePressed = false
                if (body.pointerOver && !root.tooltipShown) hoverDelay.restart()
            }
        }

        Timer {
            id: hoverDelay
            objectName: "tooltipDelay"
            interval: 500
            onTriggered: if (body.pointerOver) root.showTooltip()
        }

        // The tooltip exists only while it is shown: made for each showing, dropped
        // when it closes.
        Loader {
            id: tipLoader
            active: false
            sourceComponent: TooltipPopup {
                objectName: "tooltipPopup"
                parent: body
                text: root.tooltip
                darkMode: root.darkMode
                pointerX: body.pointerX
                pointerY: body.pointerY
            }
        }
    }

    // False while the button cannot be seen: hidden itself or inside a hidden owner
    // (a bar that collapses, a dialog or banner being removed), or inside an owner faded
    // out to nothing (the document toolbar hides so). Such a button shows no tooltip.
    readonly property bool onScreen: {
        if (!visible || !Window.window) return false
        for (let item = root; item; item = item.parent)
            if (item.opacity <= 0) return false
        return true
    }

    readonly property bool tooltipShown: tipLoader.item !== null && tipLoader.item.visible

    function showTooltip() {
        hideTooltip()
        if (!root.onScreen) return
        tipLoader.active = true
        tipLoader.item.open()
    }

    function hideTooltip() {
        if (tipLoader.item) tipLoader.item.close()
        tipLoader.active = false
    }

    // Hiding closes a shown tooltip at once and drops a waiting one, with no pointer move.
    onOnScreenChanged: if (!onScreen) { hoverDelay.stop(); hideTooltip() }
}
