// The program's one window and the owner of all its state: the tray icon, the
// two periodic jobs behind the one-second timer, the market list and the current
// market's description, the price, the rate table, the known news and the user's
// switches. It reaches the outside only through the ports it is given, so the
// desktop program wires Qt to it and tests wire fakes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/start_timeline.h"
#include "common/clock.h"
#include "desktop/browser_opener.h"
#include "market/endpoints.h"
#include "market/fetch_budget.h"
#include "market/http_fetch.h"
#include "market/market_description.h"
#include "market/market_list.h"
#include "market/news_flash.h"
#include "market/number_format.h"
#include "settings/user_switches.h"
#include "window/open_rate_limit.h"
#include "window/page.h"
#include "window/periodic_job.h"
#include "window/popup_menu.h"
#include "window/tracking_tip.h"
#include "window/tray_backend.h"
#include "window/tray_icon.h"
#include "window/update_jobs.h"
#include "window/window_host.h"

namespace pricelet {

// What the window side needs from the desktop beyond the engine's ports (pointer
// position, screens, the popup menu, the tooltip window, start at login, ...);
// declared in window/desktop_services.h, where only the window-side operations
// reach for it.
class DesktopServices;

// What a click on the balloon now showing does.
enum BalloonAction : int {
    kBalloonNothing = 0,
    kBalloonShowWindow = 1,
    kBalloonOpenNewsList = 2,
    kBalloonShowError = 3,
};

inline constexpr std::uint32_t kDefaultPeriodMs = 60000;
inline constexpr std::uint32_t kNewsPeriodMs = 60000;

// Pages sent to the user's browser in any one second, however many clicks come.
inline constexpr std::size_t kMaxBrowserOpensPerSecond = 3;

struct MainDialogPorts {
    Page& page;
    TrayBackend& tray;
    WindowHost& window;
    Clock& clock;
    HttpClient& http;
    BrowserOpener& browser;
    DesktopServices& desktop;
};

// Its state is private. The desktop program needs none of it: it forwards Qt's
// events to the operations below and reads nothing back. Tests set up and
// check the state through MainDialogProbe (tests/support/main_dialog_probe.h).
class MainDialog {
  public:
    MainDialog(const MainDialogPorts& ports, Endpoints endpoints);
    // Takes the tray icon out of the notification area.
    ~MainDialog();
    MainDialog(const MainDialog&) = delete;
    MainDialog& operator=(const MainDialog&) = delete;

    // ---- Window side (defined with the desktop program's window logic) ----

    // Window creation: points the settings store at the settings file, then either
    // (silent start) fetches the market list and navigates to MainPageUrl(), or
    // shows the agreement page.
    bool OnInitDialog();
    // Window destruction: saves the settings unless the agreement page is showing.
    void OnDestroy();
    // A close request from outside (a newer instance): the program ends.
    void OnCloseRequest();
    // The user's close button: hides the window on a market page (true), ends the
    // program elsewhere (false).
    bool OnUserClose();
    // The window is about to be shown: fit it to its page, forced.
    void OnShowWindow();
    // Tray callbacks: left click toggles the window, right click opens the menu,
    // a balloon click acts on `balloonAction`.
    void OnTrayClick();
    void OnTrayMenu();
    void OnBalloonClick();
    // The tray menu as it stands now: the same for the menu shown at the pointer
    // and the one a StatusNotifierItem host reads.
    void BuildCurrentTrayMenu(PopupMenu& menu);
    // The tray menu's command at `position` (0 to 13; -1 does nothing).
    void RunTrayMenuCommand(int position);
    // A click, key down or mouse move on the shown page; `parent` is the source's
    // parent element when it has one; `enterDown` whether Enter is held down now.
    bool HandlePageEvent(PageEvent event, const PageElement& source, const PageElement* parent,
                         bool enterDown);
    // The market page to show after the agreement or at a silent start.
    std::string MainPageUrl() const;
    // Before the page is left: saves the settings when a market page is showing.
    void OnBeforeNavigate(const std::string& url);
    bool FitWindowToPage(bool force);
    // Where the start notes the phases it passes; none by default.
    void SetStartTimeline(StartTimeline* notes) { timeline = notes; }

    // ---- Engine ----

    // A tick of the window's one-second timer: runs the jobs that are due, then a
    // retry that is.
    void OnTimer();
    // Interval of the price update; refuses anything below one second.
    bool SetIntervalSeconds(double seconds);
    // The current address, lower-cased, begins with the main page prefix.
    bool IsMainPageShowing() const;

    // Market list and market pages.
    bool FetchMarketList();
    void OnDocumentComplete(const std::string& url);
    // True when the page announces a newer version and the question was asked.
    bool CheckVersion();
    void ReadMarketInfo();

    // Price, update cycle, rates, news.
    bool FetchPrice();
    bool Update();
    bool RefreshCurrencyRates(bool force);
    bool CheckNews();

    // Settings and the values written into the market page. Nothing is saved
    // before the settings have been loaded once in this run: until then the
    // program holds only defaults, which must not overwrite the user's choices.
    bool LoadSettings();
    bool SaveSettings();
    bool RefreshPageValues();

    // Sends the user's browser to `url`, a few times a second at most; false when
    // refused or when the browser could not be started.
    bool OpenPage(const std::string& url);

    // Shows a failure in the error balloon and keeps its whole text.
    bool ReportError(const std::string& text);

    // The address of the shown page (empty while a navigation is under way).
    std::string CurrentUrl() const { return page.CurrentUrl(); }

  private:
    friend class MainDialogProbe;

    void NoteStartPhase(std::string_view phase) {
        if (timeline != nullptr) {
            timeline->Note(phase);
        }
    }
    bool UpdateUnguarded();
    bool CheckNewsUnguarded();
    // A click on `element` when it is a link: true when the dialog opened it in
    // the browser or ignored it, false when the page follows it itself.
    bool HandleLinkClick(const PageElement* element);
    // The licence tooltip beside the pointer (the agreement page's licence link).
    bool ShowLicenceTip();
    // One early retry of a failed price update, for long intervals only.
    bool ScheduleRetry();
    // The balloon announcing a price move against `previousPrice`, with the price
    // as `texts` shows it, when switched on.
    bool ShowPriceBalloon(double previousPrice, const PriceTexts& texts);
    // The newest minute document of the news server under `pathPrefix`, searched
    // with this handler's downloads.
    std::string FetchNewestMinuteDocument(const std::string& pathPrefix);
    // One download within what is left of the running handler's budget; nothing
    // is asked once the budget is spent.
    FetchResult Download(const std::string& url);

    Page& page;
    TrayBackend& trayBackend;
    WindowHost& window;
    Clock& clock;
    HttpClient& http;
    BrowserOpener& browser;
    DesktopServices& desktop;
    Endpoints endpoints;
    StartTimeline* timeline = nullptr;

    // Set until the first market page has completed: that one starts the tray icon,
    // the timer and the updates. One dialog per process, so it lives here.
    bool firstMainPageLoad = true;
    // Set by the first LoadSettings; SaveSettings writes nothing before.
    bool settingsLoaded = false;
    OpenRateLimit browserOpens;
    // Tick of the last rate refresh, taken at the first entry into the refresh.
    std::optional<std::uint32_t> lastRateRefreshTick;
    // The download time of the handler now running, shared by what it calls.
    std::optional<FetchBudget> fetchBudget;

    // ---- State: only the dialog's operations read and write it (tests through
    // MainDialogProbe) ----

    // The market of the page last completed, as that page describes it.
    MarketDescription currentMarket;
    UserSwitches switches;
    UpdateJobs jobs;
    // The current market's price: the last update's, or the one the settings file
    // kept for it; 0 when there is none.
    double price = 0.0;
    // What the news server and the vendor have told this run.
    RateTable currencyRates;
    MarketPages marketPages;
    KnownNews knownNews;
    // The tray icon, what a click on its balloon now does, and the full text of
    // the last failure (the error balloon shows only its start).
    TrayIcon trayIcon;
    int balloonAction = kBalloonNothing;
    std::string lastErrorText;
    TrackingTip licenceTip;
};

}  // namespace pricelet
