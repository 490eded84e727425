// The tests' one way into a MainDialog's private state: a test sets up the state
// an operation starts from and reads what the operation left, without the
// program itself reaching past the dialog's operations.
#pragma once

#include "window/main_dialog.h"

namespace pricelet {

class MainDialogProbe {
  public:
    explicit MainDialogProbe(MainDialog& dialog)
        : currentMarket(dialog.currentMarket), switches(dialog.switches), jobs(dialog.jobs) {}

    MarketDescription& currentMarket;
    UserSwitches& switches;
    UpdateJobs& jobs;
};

}  // namespace pricelet
