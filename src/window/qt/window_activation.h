// Asks an X window manager to bring a window back and activate it, as a taskbar
// does: it also returns a window the manager has minimised or hidden to show
// the desktop, which Qt's own activation leaves alone (it waits until the window
// is mapped again). Nothing happens off X.
#pragma once

class QWidget;

namespace pricelet {

void RequestActivation(QWidget& window);

}  // namespace pricelet
