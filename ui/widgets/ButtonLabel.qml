import QtQuick
import Pagix

// The text cell of an IconButton: one line at 13 px in the button's foreground colour,
// centred vertically in the button's height.
Text {
    font.pixelSize: Theme.bodyTextSize
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    wrapMode: Text.NoWrap
    maximumLineCount: 1
    // The button around it carries the accessible name.
    Accessible.ignored: true
}
