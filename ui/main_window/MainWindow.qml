import QtQuick
import QtQuick.Window

Window {
    id: root
    width: 1120
    height: 820
    minimumWidth: 900
    minimumHeight: 610
    title: "Pagix Viewer"
}
