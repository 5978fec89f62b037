import QtQuick

// Reports a size once the layout has settled, so both values are final: one report per
// axis that changed. The first report comes right after the first layout, with the real
// size rather than a guess, unless a change has already been reported by then.
QtObject {
    id: reporter

    property real width
    property real height
    signal report(real width, real height)

    property bool tracking: false
    property bool widthPending: false
    property bool heightPending: false

    onWidthChanged: if (tracking) { widthPending = true; Qt.callLater(flush) }
    onHeightChanged: if (tracking) { heightPending = true; Qt.callLater(flush) }
    function flush() {
        const count = (widthPending ? 1 : 0) + (heightPending ? 1 : 0)
        widthPending = false
        heightPending = false
        for (let i = 0; i < count; ++i)
            report(width, height)
    }
    function reportFirst() {
        if (widthPending || heightPending) return
        report(width, height)
    }
    Component.onCompleted: {
        tracking = true
        Qt.callLater(reportFirst)
    }
}
