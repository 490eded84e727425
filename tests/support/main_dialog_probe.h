// The tests' way into the window side's state that only a download or a pointer
// would set: the vendor's market list and the licence tooltip.
#pragma once

#include "window/main_dialog.h"

namespace pricelet {

class MainDialogProbe {
  public:
    explicit MainDialogProbe(MainDialog& dialog)
        : marketPages(dialog.marketPages), licenceTip(dialog.licenceTip) {}

    MarketPages& marketPages;
    TrackingTip& licenceTip;
};

}  // namespace pricelet
