import QtQuick
import Pagix

// The product logo of the welcome screen: the emblem (a page on a violet tile, as in the
// left rail) and the product name as a dark wordmark. Drawn for a white background at
// 190 x 76; it scales with its size, keeping its proportions, centred.
Item {
    id: logo

    readonly property real fitScale: Math.min(width / 190, height / 76)

    Accessible.role: Accessible.Graphic
    Accessible.name: ""

    Item {
        width: 190; height: 76
        x: (logo.width - width * logo.fitScale) / 2
        y: (logo.height - height * logo.fitScale) / 2
        transform: Scale { xScale: logo.fitScale; yScale: logo.fitScale }

        Rectangle {
            x: 4; y: 8; width: 60; height: 60
            radius: 16
            gradient: Gradient {
                GradientStop { position: 0.0; color: Theme.logoGradientTop }
                GradientStop { position: 1.0; color: Theme.logoGradientBottom }
            }
            Rectangle {
                x: 17; y: 11; width: 26; height: 38; radius: 5
                color: Theme.page
                Rectangle { x: 6; y: 10; width: 14; height: 3; radius: 1.5; color: Theme.logoLines }
                Rectangle { x: 6; y: 17; width: 14; height: 3; radius: 1.5; color: Theme.logoLines }
                Rectangle { x: 6; y: 24; width: 9; height: 3; radius: 1.5; color: Theme.logoLines }
            }
        }

        Text {
            x: 76; y: 8
            text: "Pagix"
            textFormat: Text.PlainText
            font.pixelSize: 38
            font.letterSpacing: 0.5
            color: Theme.logoWordmark
            Accessible.ignored: true
        }
        Text {
            x: 78; y: 50
            text: "Viewer"
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.letterSpacing: 3
            color: Theme.logoSubtitle
            Accessible.ignored: true
        }
    }
}
