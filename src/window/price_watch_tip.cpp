// The tray tooltip: the price last shown, and how old it is once it has grown
// old.
#include "window/price_watch.h"

namespace pricelet {

void PriceWatch::ShowPriceTip() {
    if (!tipPrice) {
        return;
    }
    const std::int64_t oldAfter =
        oldPriceAfterSeconds.value_or(OldPriceAfterSeconds(jobs.price.periodMs));
    priceAgeText = pricelet::PriceAgeText(tipPrice->times, clock.NowSeconds(), oldAfter);
    trayIcon.SetTip(PriceTip(tipPrice->texts, priceAgeText));
}

}  // namespace pricelet
