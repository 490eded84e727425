// The engine calls one window-side operation, FitWindowToPage, which the desktop
// program's window logic defines in the core library. This weak stand-in lets the
// test binary link while that definition is not there; once it is, the library's
// own definition is found first and this one is never taken. The program itself
// does not link this file, so it cannot end up with the stand-in.
#include "window/main_dialog.h"

namespace pricelet {

[[gnu::weak]] bool MainDialog::FitWindowToPage(bool /*force*/) {
    return false;
}

}  // namespace pricelet
