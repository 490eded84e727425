// The tests' way into the few parts of a price watch's state that no operation
// sets directly: the jobs' last runs and the pending retry, the rates and news
// already known, the switches and what a balloon click does. Everything else a
// test reaches through the watch's own operations and accessors.
#pragma once

#include <string>

#include "window/price_watch.h"

namespace pricelet {

class PriceWatchProbe {
  public:
    explicit PriceWatchProbe(PriceWatch& watch)
        : switches(watch.switches),
          jobs(watch.jobs),
          currencyRates(watch.currencyRates),
          knownNews(watch.knownNews),
          balloonAction(watch.balloonAction),
          lastErrorText(watch.lastErrorText) {}

    UserSwitches& switches;
    UpdateJobs& jobs;
    RateTable& currencyRates;
    KnownNews& knownNews;
    int& balloonAction;
    std::string& lastErrorText;
};

}  // namespace pricelet
