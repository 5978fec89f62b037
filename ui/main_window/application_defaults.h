#pragma once

namespace pagix {

// Settings of the whole application that every window and every dialog of the toolkit
// must see: the default font of 14 px and the Korean texts of Qt's own controls (Qt's
// translations). Needs a QGuiApplication; runs once however often it is called.
void applyApplicationDefaults();

}  // namespace pagix
