import QtQuick
import Pagix

// The loading text of a page whose picture has not arrived yet, centred on the page in
// the same grey in both themes (it always lies on a white page).
Loader {
    id: holder

    property int pageNumber: 0

    anchors.fill: parent
    sourceComponent: Item {
        Text {
            objectName: "pagePlaceholder"
            x: (parent.width - width) / 2
            y: (parent.height - height) / 2
            text: holder.pageNumber + "페이지\n불러오는 중…"
            textFormat: Text.PlainText
            font.pixelSize: Theme.bodyTextSize
            color: Theme.pagePlaceholderText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
