// The price: fetching it from the market's ticker, and the update that shows it
// in the tray, the balloon and the page.
#include <picojson.h>

#include "app/guarded_call.h"
#include "market/json_text.h"
#include "market/price_move.h"
#include "market/ticker.h"
#include "window/price_watch.h"

namespace pricelet {

namespace {
constexpr std::uint32_t kRetryOnlyAboveMs = 60000;
constexpr std::int64_t kRetryDelaySeconds = 60;
constexpr int kPriceBalloonTimeoutMs = 15000;

int TrayPictureOf(PriceMove move) {
    switch (move) {
        case PriceMove::kRose:
            return kIconTrayRose;
        case PriceMove::kFell:
            return kIconTrayFell;
        case PriceMove::kUnchanged:
            break;
    }
    return kIconTrayUnchanged;
}
}  // namespace

bool PriceWatch::ScheduleRetry() {
    jobs.retryAt.reset();
    if (jobs.price.periodMs > kRetryOnlyAboveMs) {
        jobs.retryAt = clock.NowSeconds() + kRetryDelaySeconds;
        host.DueTimeChanged();
        return true;
    }
    return false;
}

bool PriceWatch::FetchPrice() {
    // The page names the address: only a configured ticker service is asked.
    const TickerService service = RecogniseTicker(market.apiUrl, endpoints);
    if (service == TickerService::kNone) {
        return false;
    }
    const std::string text = Download(market.apiUrl).body;
    if (text.empty()) {
        ScheduleRetry();
        return false;
    }
    picojson::value document;
    if (!ParseJsonText(text, document)) {
        ScheduleRetry();
        return false;
    }
    // A ticker without the price where its service keeps it (or with another kind
    // of value there) is a failed fetch like an unreadable one.
    const std::optional<double> last = ReadTickerPrice(service, document);
    if (!last) {
        ScheduleRetry();
        return false;
    }
    price = *last;
    fetchedTimes = PriceTimes{ReadTickerQuoteTime(service, document), clock.NowSeconds()};
    return true;
}

bool PriceWatch::Update() {
    const FetchBudgetScope budget(fetchBudget, clock);
    return RunGuarded([this] { return UpdateUnguarded(); },
                      [this](const std::string& failure) {
                          ReportError(failure);
                          price = 0.0;
                          jobs.price.Stamp();
                          return false;
                      });
}

bool PriceWatch::UpdateUnguarded() {
    const double previousPrice = price;
    if (!FetchPrice()) {
        ShowPriceTip();  // the kept price grows older
        jobs.price.Stamp();
        return false;
    }
    RefreshCurrencyRates(false);

    const PriceMove move = MoveBetween(previousPrice, price);
    const PriceTexts texts = PriceTextsOf(price, market, currencyRates);
    if (move != PriceMove::kUnchanged) {
        ShowPriceBalloon(previousPrice, texts);
    }
    trayIcon.SetIcon(TrayPictureOf(move));
    RefreshPageValues();
    tipPrice = TipPrice{texts, *fetchedTimes};
    ShowPriceTip();
    jobs.price.Stamp();
    return true;
}

bool PriceWatch::ShowPriceBalloon(double previousPrice, const PriceTexts& texts) {
    if (!switches.balloonForPrice) {
        return false;
    }
    const auto balloon = PriceMoveBalloon(previousPrice, price, texts);
    if (!balloon) {
        return false;
    }
    balloonAction = kBalloonShowWindow;
    trayIcon.ShowBalloon(balloon->title, balloon->text, kPriceBalloonTimeoutMs,
                         price > previousPrice ? kIconBalloonRose : kIconBalloonFell);
    return true;
}

}  // namespace pricelet
