// Watching the price: the two periodic jobs behind the window's timer (which
// wakes when the first is due), the price and its update, the one early retry, the rates and the
// news, the tray picture, tooltip and balloons, and the tray menu's commands on them. It knows
// nothing of the window it lives beside: the window hands it the market its page describes and
// starts it, and the watch asks the window back only to show itself or a message.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/clock.h"
#include "desktop/browser_opener.h"
#include "market/endpoints.h"
#include "market/fetch_budget.h"
#include "market/http_fetch.h"
#include "market/market_description.h"
#include "market/news_flash.h"
#include "market/number_format.h"
#include "market/price_age.h"
#include "market/price_move.h"
#include "settings/saved_settings.h"
#include "settings/user_switches.h"
#include "window/open_rate_limit.h"
#include "window/page_cells.h"
#include "window/price_alert.h"
#include "window/tray_backend.h"
#include "window/tray_icon.h"
#include "window/tray_menu.h"
#include "window/update_jobs.h"

namespace pricelet {

// What a click on the balloon now showing does.
enum BalloonAction : int {
    kBalloonNothing = 0,
    kBalloonShowWindow = 1,
    kBalloonOpenNewsList = 2,
    kBalloonShowError = 3,
};

inline constexpr std::uint32_t kDefaultPeriodMs = 60000;
inline constexpr std::uint32_t kNewsPeriodMs = 60000;

// Seconds after which a price is called old, for tests (SetOldPriceAfterSeconds).
inline constexpr const char* kOldPriceAfterVariable = "PRICELET_OLD_PRICE_AFTER_SECONDS";

// Pages sent to the user's browser in any one second, however many clicks come.
inline constexpr std::size_t kMaxBrowserOpensPerSecond = 3;

// What the watch asks of the window around it: from a balloon click, and a
// new look at the timer when its work may be due sooner than it was.
class WatchHost {
  public:
    virtual ~WatchHost() = default;
    virtual void ShowWindow() = 0;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void DueTimeChanged() = 0;
};

struct PriceWatchPorts {
    PageCells& page;
    TrayBackend& tray;
    Clock& clock;
    HttpClient& http;
    BrowserOpener& browser;
    WatchHost& host;
};

// Its state is private and read through the accessors below; tests that must
// start from a state no operation reaches reach it through PriceWatchProbe
// (tests/support/price_watch_probe.h).
class PriceWatch {
  public:
    PriceWatch(const PriceWatchPorts& ports, Endpoints endpoints);
    // Takes the tray icon out of the notification area.
    ~PriceWatch();
    PriceWatch(const PriceWatch&) = delete;
    PriceWatch& operator=(const PriceWatch&) = delete;

    // The market whose price is watched, as its page describes it.
    const MarketDescription& Market() const { return market; }
    // Another market (another section of the settings file) has no alert until
    // its own is set.
    void SetMarket(MarketDescription description) {
        if (description.iniSection != market.iniSection) {
            alert.SetLimits({});
        }
        market = std::move(description);
    }
    // What the settings file kept for the market and the user's switches; absent
    // switches keep their present value.
    void RestoreSaved(double lastPrice, const SavedSwitches& saved);
    // The market's price alert and balloon threshold, from the settings file or
    // the alert dialog; which side of its limits the price was on is found anew.
    void SetAlert(const AlertSettings& settings) { alert.SetLimits(settings); }

    // A market page has completed: the first one puts the icon in the tray and
    // reads the rates; every one updates the price. One download budget for all.
    void OnMarketPage(bool first);
    // The icon in the tray with its start picture; balloons are dropped before.
    void AddTrayIcon() { trayIcon.Add(); }

    // The window's timer: runs the jobs that are due, then a retry that is.
    void OnTimer();
    // Milliseconds until OnTimer has work: the first job or retry due; 0 when
    // one is due now. The host is told (DueTimeChanged) when this may have
    // become shorter other than by the passing of time.
    std::uint32_t MsUntilDue() const;
    // Interval of the price update; refuses anything below one second.
    bool SetIntervalSeconds(double seconds);

    // Price, update cycle, rates, news.
    bool FetchPrice();
    bool Update();
    bool RefreshCurrencyRates(bool force);
    bool CheckNews();
    // The price, its home-currency figure, both calculators and the update time,
    // written into the page.
    bool RefreshPageValues();

    // A click on the balloon now showing.
    void OnBalloonClick();
    // A tray menu command on the watch's own state: the interval, the balloon
    // switches and the pages opened in the browser. Others are not the watch's:
    // false.
    bool RunTrayCommand(const TrayCommand& command);

    // Sends the user's browser to `url`, a few times a second at most; false when
    // refused or when the browser could not be started.
    bool OpenPage(const std::string& url);
    // Shows a failure in the error balloon and keeps its whole text.
    bool ReportError(const std::string& text);

    // ---- Read only ----
    // The current market's price: the last update's, or the one the settings file
    // kept for it; 0 when there is none.
    double Price() const { return price; }
    const UserSwitches& Switches() const { return switches; }
    const AlertSettings& Alert() const { return alert.Limits(); }
    const UpdateJobs& Jobs() const { return jobs; }
    const RateTable& CurrencyRates() const { return currencyRates; }
    const KnownNews& KnownNewsItems() const { return knownNews; }
    int CurrentBalloonAction() const { return balloonAction; }
    const std::string& LastErrorText() const { return lastErrorText; }
    bool TrayIconAdded() const { return trayIcon.added; }
    // The note the tooltip adds to a price gone old, "(12分前の価格)", as the
    // last update found it; empty while the price is fresh or none is shown.
    // Anything else that shows the price adds it too.
    const std::string& PriceAgeText() const { return priceAgeText; }

    // How old a price may grow before it is called old, instead of three
    // intervals and at least five minutes: for tests that cannot wait so long.
    void SetOldPriceAfterSeconds(std::int64_t seconds) { oldPriceAfterSeconds = seconds; }

  private:
    friend class PriceWatchProbe;

    bool UpdateUnguarded();
    bool CheckNewsUnguarded();
    // One early retry of a failed price update, for long intervals only.
    bool ScheduleRetry();
    // The balloon announcing a price move against `previousPrice`, with the price
    // as `texts` shows it, when switched on.
    bool ShowPriceBalloon(double previousPrice, const PriceTexts& texts);
    // The alert's verdict on the new price; the price before tells the side
    // first when the alert has seen none since its limits were set.
    std::optional<AlertCrossing> ObserveAlert(double previousPrice);
    bool ShowAlertBalloon(AlertCrossing crossing, const PriceTexts& texts);
    // The tooltip for `tipPrice`, with the note of its age when it has grown
    // old; nothing before the first price of the run.
    void ShowPriceTip();
    // The newest minute document of the news server under `pathPrefix`, searched
    // with this handler's downloads.
    std::string FetchNewestMinuteDocument(const std::string& pathPrefix);
    // One download within what is left of the running handler's budget; nothing
    // is asked once the budget is spent.
    FetchResult Download(const std::string& url);

    PageCells& page;
    Clock& clock;
    HttpClient& http;
    BrowserOpener& browser;
    WatchHost& host;
    Endpoints endpoints;

    OpenRateLimit browserOpens;
    // Tick of the last rate refresh, taken at the first entry into the refresh.
    std::optional<std::uint32_t> lastRateRefreshTick;
    // The download time of the handler now running, shared by what it calls.
    std::optional<FetchBudget> fetchBudget;

    MarketDescription market;
    UserSwitches switches;
    PriceAlert alert;
    UpdateJobs jobs;
    double price = 0.0;
    // When the last price FetchPrice stored was current.
    std::optional<PriceTimes> fetchedTimes;
    // The price the tooltip shows, kept through failed updates, and the note
    // of its age shown with it.
    struct TipPrice {
        PriceTexts texts;
        PriceTimes times;
    };
    std::optional<TipPrice> tipPrice;
    std::string priceAgeText;
    std::optional<std::int64_t> oldPriceAfterSeconds;
    // What the news server has told this run.
    RateTable currencyRates;
    KnownNews knownNews;
    // The tray icon, what a click on its balloon now does, and the full text of
    // the last failure (the error balloon shows only its start).
    TrayIcon trayIcon;
    int balloonAction = kBalloonNothing;
    std::string lastErrorText;
};

}  // namespace pricelet
