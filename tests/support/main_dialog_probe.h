// The tests' one way into a MainDialog's private state: a test sets up the state
// an operation starts from and reads what the operation left, without the
// program itself reaching past the dialog's operations.
#pragma once

#include <string>

#include "window/main_dialog.h"

namespace pricelet {

class MainDialogProbe {
  public:
    explicit MainDialogProbe(MainDialog& dialog)
        : currentMarket(dialog.currentMarket),
          switches(dialog.switches),
          jobs(dialog.jobs),
          price(dialog.price),
          currencyRates(dialog.currencyRates),
          marketPages(dialog.marketPages),
          knownNews(dialog.knownNews),
          trayIcon(dialog.trayIcon),
          balloonAction(dialog.balloonAction),
          lastErrorText(dialog.lastErrorText),
          licenceTip(dialog.licenceTip) {}

    MarketDescription& currentMarket;
    UserSwitches& switches;
    UpdateJobs& jobs;
    double& price;
    RateTable& currencyRates;
    MarketPages& marketPages;
    KnownNews& knownNews;
    TrayIcon& trayIcon;
    int& balloonAction;
    std::string& lastErrorText;
    TrackingTip& licenceTip;
};

}  // namespace pricelet
