import QtQuick
import Pagix

// The window's left rail: logo, three toggles, spacer, app info. It shows the window's
// state and reports presses; the window decides what they change.
Item {
    id: rail

    property bool thumbnailPanelVisible: true
    property bool searchVisible: false
    property bool hasDocument: false
    property url themeButtonIcon
    property string themeButtonLabel
    // The toggles' icons take their buttons' foreground, which follows `checked`.
    readonly property color thumbnailToggleIconColor: thumbnailToggle.foreground
    readonly property color searchToggleIconColor: searchToggle.foreground

    signal thumbnailToggleClicked()
    signal searchToggleClicked()
    signal themeToggleClicked()
    signal aboutClicked()

    Rectangle {
        id: logoBox
        objectName: "logoBox"
        x: 0; y: 0; width: 40; height: 40
        color: Theme.noFill
        // The mark at the left of the logo picture (2130 x 2000 of artwork/logo.png's
        // 4947 x 2000), shipped at twice its drawn size: a PNG cannot be decoded scaled, so
        // the full picture would be decoded (40 MB) and scaled down at every start.
        Image {
            objectName: "logoImage"
            x: 2; y: 2; width: 36; height: 36
            source: "qrc:/qt/qml/Pagix/icons/logo-mark.png"
            sourceSize.height: 72
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            Accessible.ignored: true
        }
    }
    IconButton {
        id: thumbnailToggle
        objectName: "thumbnailToggleButton"
        x: 0; y: 50; width: 44; height: 40
        cornerRadius: Theme.railButtonRadius
        icon: "qrc:/qt/qml/Pagix/icons/panel.svg"
        tooltip: "썸네일 패널 전환"
        checked: rail.thumbnailPanelVisible
        onClicked: rail.thumbnailToggleClicked()
    }
    IconButton {
        id: searchToggle
        objectName: "searchToggleButton"
        x: 0; y: 100; width: 44; height: 40
        cornerRadius: Theme.railButtonRadius
        icon: "qrc:/qt/qml/Pagix/icons/search.svg"
        tooltip: "문서에서 검색"
        enabled: rail.hasDocument
        checked: rail.searchVisible
        onClicked: rail.searchToggleClicked()
    }
    IconButton {
        id: themeToggle
        objectName: "themeToggleButton"
        x: 0; y: 150; width: 44; height: 40
        cornerRadius: Theme.railButtonRadius
        icon: rail.themeButtonIcon
        tooltip: rail.themeButtonLabel
        onClicked: rail.themeToggleClicked()
    }
    Rectangle {
        objectName: "railSpacer"
        x: 0; y: 200; width: 44; height: Math.max(0, rail.height - 250)
        color: Theme.noFill
    }
    IconButton {
        id: aboutButton
        objectName: "aboutButton"
        x: 0; y: Math.max(210, rail.height - 40); width: 44; height: 40
        cornerRadius: Theme.railButtonRadius
        icon: "qrc:/qt/qml/Pagix/icons/info.svg"
        tooltip: "앱 정보"
        onClicked: rail.aboutClicked()
    }
}
