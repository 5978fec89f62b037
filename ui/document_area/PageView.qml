import QtQuick

// One page of the visible spread. Minimal stand-in until the document area is built:
// it shows the page's place and its loading state and reports the selection press.
Item {
    id: root

    property int pageNumber: 0
    property var image
    property bool loading: true
    property bool current: false
    property var highlights
    property int pagesPerView: 1
    property bool darkMode: false
    // True from the press that starts a text selection until that press ends.
    property bool selectionDragging: false

    signal selectionStart(int page, real x, real y)
    signal selectionDrag(int page, real x, real y)
    signal clearSelection()
    signal goToPage(int page)
    // The page wants keyboard focus back on the window's key scope.
    signal focusKeyScopeRequested()

    Accessible.role: Accessible.Button
    Accessible.name: String(root.pageNumber)

    Rectangle {
        anchors.fill: parent
        color: root.loading ? (root.darkMode ? "#2B374A" : "#EEF2F4") : "#FFFFFF"
        border.width: root.current && root.pagesPerView >= 2 ? 2 : 0
        border.color: root.darkMode ? "#AFA8D3" : "#8B83B6"
    }

    MouseArea {
        anchors.fill: parent
        onPressed: (mouse) => {
            root.focusKeyScopeRequested()
            root.selectionDragging = true
            root.selectionStart(root.pageNumber, mouse.x, mouse.y)
        }
        onPositionChanged: (mouse) => { if (pressed) root.selectionDrag(root.pageNumber, mouse.x, mouse.y) }
        onReleased: root.selectionDragging = false
        onCanceled: root.selectionDragging = false
    }
}
