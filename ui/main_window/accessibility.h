#pragma once

namespace pagix {

// Installs the accessibility factory for the window's Qt Quick items. Qt 6.4's own item
// interface reports every item enabled, offers duplicate actions on buttons and cannot set
// a text field's value or selection; the factory's interface answers those from the item
// itself and leaves everything else to Qt's. Call it before the QML engine starts, once.
void installAccessibilityFactory();

}  // namespace pagix
