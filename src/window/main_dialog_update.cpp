// The price: fetching it from the market's ticker, and the update that shows it
// in the tray, the balloon and the page.
#include <picojson.h>

#include "app/guarded_call.h"
#include "common/c_number.h"
#include "market/json_text.h"
#include "market/ticker.h"
#include "window/main_dialog.h"

namespace pricelet {

namespace {
constexpr std::uint32_t kRetryOnlyAboveMs = 60000;
constexpr std::int64_t kRetryDelaySeconds = 60;
constexpr int kPriceBalloonTimeoutMs = 15000;
}  // namespace

// Any pending retry is dropped first. Only a price job whose period is over a minute gets a retry,
// one minute from now; a job that runs at least once a minute gets none.
bool MainDialog::ScheduleRetry() {
    retryAt.reset();
    if (priceJob.periodMs > kRetryOnlyAboveMs) {
        retryAt = clock.NowSeconds() + kRetryDelaySeconds;
        return true;
    }
    return false;
}

bool MainDialog::FetchPrice() {
    // The page names the address: only a configured ticker service is asked.
    const TickerService service = RecogniseTicker(apiUrl, endpoints);
    if (service == TickerService::kNone) {
        return false;
    }
    // An empty body, unreadable JSON and a missing price each schedule a retry and leave `price`
    // unchanged.
    const std::string text = Download(apiUrl).body;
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
    return true;
}

bool MainDialog::Update() {
    const FetchBudgetScope budget(fetchBudget, clock);
    return RunGuarded([this] { return UpdateUnguarded(); },
                      [this](const std::string& failure) {
                          ReportError(failure);
                          // A price of 0 makes ShowPriceBalloon skip the next change, so the first
                          // good price after a failure shows no balloon.
                          price = 0.0;
                          priceJob.Stamp();
                          return false;
                      });
}

bool MainDialog::UpdateUnguarded() {
    const double previousPrice = price;
    if (!FetchPrice()) {
        priceJob.Stamp();
        return false;
    }
    // Not forced, so this runs at most once per rate spacing, and its failure does not fail the
    // update.
    RefreshCurrencyRates(false);

    int picture = kIconTrayUnchanged;
    // For example, 100 to 105 gives the rose icon and a balloon. An equal price keeps the
    // unchanged icon and shows no balloon.
    if (price != previousPrice) {
        ShowPriceBalloon(previousPrice);
        picture = price > previousPrice ? kIconTrayRose : kIconTrayFell;
    }
    trayIcon.SetIcon(picture);
    RefreshPageValues();

    std::string tip = "Pricelet\n" + FormatPrice(price, true);
    const std::string home = FormatPrice(ConvertToHome(price), false);
    if (!home.empty()) {
        tip += "\n(" + home + "円)";
    }
    trayIcon.SetTip(tip);
    priceJob.Stamp();
    return true;
}

bool MainDialog::ShowPriceBalloon(double previousPrice) {
    // A previous price of 0, before the first fetch or after a failure, shows no balloon and keeps
    // the percentage from dividing by zero.
    if (!balloonForPrice || previousPrice == 0.0) {
        return false;
    }
    const bool rising = price > previousPrice;
    std::string text = rising ? "Bitconが値上がりしました。" : "Bitconが値下がりしました。";
    // For example, 200 to 190 gives -5, shown as "[-5.00%]", where the number carries its own
    // minus sign. A rise gets the "+" added by hand.
    const double percent = (price - previousPrice) / previousPrice * 100.0;
    const std::string change =
        rising ? "[+" + FormatFixed(percent, 2) + "%]" : "[" + FormatFixed(percent, 2) + "%]";
    const std::string home = FormatPrice(ConvertToHome(price), false);
    if (!home.empty()) {
        text += " (" + home + "円)";
    }
    // A click on this balloon shows the window.
    balloonAction = kBalloonShowWindow;
    const std::string title = FormatPrice(price, true) + " " + change;
    trayIcon.ShowBalloon(title, text, kPriceBalloonTimeoutMs,
                         rising ? kIconBalloonRose : kIconBalloonFell);
    return true;
}

}  // namespace pricelet
