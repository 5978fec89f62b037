import QtQuick
import QtTest
import Pagix

TestCase {
    name: "MainWindowSmoke"

    Component { id: windowComponent; MainWindow {} }

    function test_opens_at_its_default_size() {
        var w = createTemporaryObject(windowComponent, null)
        verify(w !== null)
        compare(w.width, 1120)
        compare(w.height, 820)
        compare(w.minimumWidth, 900)
        compare(w.minimumHeight, 610)
    }
}
