import QtQuick

// The colours that follow the theme, each named by its use: the light value while
// `dark` is false, the dark value while it is true. Theme holds one instance of each.
QtObject {
    property bool dark: false

    // Window, panels and text.
    readonly property color windowBackground: dark ? "#202938" : "#EDF4F5"
    readonly property color documentFrame: dark ? "#222D3E" : "#FFFFFF"
    readonly property color surface: dark ? "#293547" : "#FFFFFF"
    readonly property color text: dark ? "#E6ECF5" : "#303A3F"
    readonly property color secondaryText: dark ? "#A9B6CB" : "#6D7B82"
    readonly property color accent: dark ? "#AFA8D3" : "#8B83B6"

    // The standard widgets' palette (the two line edits).
    readonly property color fieldBase: dark ? "#1D2635" : "#FFFFFF"
    readonly property color fieldMid: dark ? "#435169" : "#C9D3DA"
    readonly property color fieldHighlightedText: dark ? "#202938" : "#FFFFFF"

    // Icon buttons.
    readonly property color buttonForeground: dark ? "#E5EBF5" : "#3D494F"
    readonly property color buttonCheckedForeground: dark ? "#302B42" : "#FFFFFF"
    readonly property color buttonBackground: dark ? "#303C4E" : "#FFFFFF"
    readonly property color buttonHoveredBackground: dark ? "#435169" : "#EEF2F4"
    readonly property color buttonCheckedBackground: dark ? "#D8D1F4" : "#282E31"

    // Tooltips.
    readonly property color tooltipFrame: dark ? "#2C2C2C" : "#F0F0F0"
    readonly property color tooltipFrameBorder: dark ? Qt.rgba(1, 1, 1, 20 / 255) : Qt.rgba(0, 0, 0, 115 / 255)
    readonly property color tooltipRichText: dark ? "#FFFFFF" : Qt.rgba(0, 0, 0, 230 / 255)
    readonly property color tooltipBubble: dark ? "#E6EBF5" : "#263442"
    readonly property color tooltipText: dark ? "#263442" : "#FFFFFF"

    // Document toolbar.
    readonly property color toolbarBody: dark ? Qt.rgba(0x2E / 255, 0x3B / 255, 0x4F / 255, 245 / 255)
                                              : Qt.rgba(1, 1, 1, 245 / 255)
    readonly property color toolbarSeparator: dark ? Qt.rgba(0x65 / 255, 0x73 / 255, 0x8A / 255, 128 / 255) : "#D9E1E8"
    readonly property color pagesPerViewGroup: dark ? "#233043" : "#EDF1F4"

    // Document area.
    readonly property color pageFocusFrame: dark ? "#B8ADE3" : "#9182BF"
    readonly property color thumbnailBackground: dark ? "#2C394C" : "#FFFFFF"
    readonly property color currentThumbnailBackground: dark ? "#3B495E" : "#FFFFFF"
    readonly property color thumbnailBorder: dark ? "#ABB0CA" : "#A4B3BC"
    readonly property color errorBand: dark ? "#493C4B" : "#F8ECE9"
    readonly property color errorText: dark ? "#F2D8DD" : "#804748"

    // The theme button names and shows the theme a press switches to.
    readonly property string themeButtonLabel: dark ? "라이트 모드로 전환" : "다크 모드로 전환"
    readonly property url themeButtonIcon: dark ? "qrc:/qt/qml/Pagix/icons/sun.svg" : "qrc:/qt/qml/Pagix/icons/moon.svg"

    // The About box's toolkit badge: drawn like a checked button.
    readonly property color creditBadge: buttonCheckedBackground
    readonly property color creditBadgeText: buttonCheckedForeground
}
