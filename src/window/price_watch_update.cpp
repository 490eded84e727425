// The price: fetching it from the market's ticker, and the update that shows it
// in the tray, the balloon and the page.
#include <picojson.h>

#include <cmath>

#include "app/guarded_call.h"
#include "market/json_text.h"
#include "market/price_move.h"
#include "market/ticker.h"
#include "window/alert_balloon.h"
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
    // An alert says more than the move that brought it: its balloon takes the
    // move's place.
    if (const std::optional<AlertCrossing> crossing = ObserveAlert(previousPrice)) {
        ShowAlertBalloon(*crossing, texts);
    } else if (move != PriceMove::kUnchanged) {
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
    // The picture follows every move; a balloon only one the user cares about.
    const double minMove = alert.Limits().minMovePercent;
    if (minMove > 0.0 && std::abs(price - previousPrice) / previousPrice * 100.0 < minMove) {
        return false;
    }
    balloonAction = kBalloonShowWindow;
    trayIcon.ShowBalloon(balloon->title, balloon->text, kPriceBalloonTimeoutMs,
                         price > previousPrice ? kIconBalloonRose : kIconBalloonFell);
    return true;
}

std::optional<AlertCrossing> PriceWatch::ObserveAlert(double previousPrice) {
    const AlertSettings& limits = alert.Limits();
    if (!alert.HasSeenPrice()) {
        alert.Observe(AlertValueOf(previousPrice, limits, market, currencyRates));
    }
    return alert.Observe(AlertValueOf(price, limits, market, currencyRates));
}

bool PriceWatch::ShowAlertBalloon(AlertCrossing crossing, const PriceTexts& texts) {
    const PriceBalloonText balloon = AlertBalloon(crossing, alert.Limits(), market, texts);
    balloonAction = kBalloonShowWindow;
    return trayIcon.ShowBalloon(
        balloon.title, balloon.text, kPriceBalloonTimeoutMs,
        crossing == AlertCrossing::kRoseToUpper ? kIconBalloonRose : kIconBalloonFell);
}

}  // namespace pricelet
