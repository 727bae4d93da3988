// Accessible interfaces of the clock's own widgets, for screen readers: acting labels and the
// analog face as pressable controls, editable lists named by their own name rather than by
// their text, and buttons that report themselves hidden while they lie outside the window.
#pragma once

namespace app {

// Registers the interfaces with Qt's accessibility. Call it once the QApplication exists and
// before the first window is built: an interface is made once per widget and then kept.
void installAccessibleInterfaces();

} // namespace app
