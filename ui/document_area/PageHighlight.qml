import QtQuick
import Pagix

// One search hit or one piece of the text selection over a page. The rectangle is kept
// in fractions of the page, so it follows every zoom and relayout by itself.
Rectangle {
    property real pageWidth: 0
    property real pageHeight: 0
    property real fractionX: 0
    property real fractionY: 0
    property real fractionWidth: 0
    property real fractionHeight: 0
    // The selected search hit or the text selection, as against the other hits.
    property bool active: false

    objectName: "pageHighlight"
    x: fractionX * pageWidth
    y: fractionY * pageHeight
    width: fractionWidth * pageWidth
    height: fractionHeight * pageHeight
    color: active ? Theme.activeSearchHit : Theme.searchHit
    Accessible.ignored: true
}
