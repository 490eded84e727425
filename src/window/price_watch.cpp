/*
 * Wires the watch to its ports and handles the window's timer, the price interval, balloon clicks,
 * tray commands, browser opens and errors. OnTimer runs the price job (Update) and the news job
 * (CheckNews) when due, then a pending retry; MsUntilDue gives the wait until the next of these,
 * and changes that may shorten it tell the host through DueTimeChanged. Each balloon shown sets
 * balloonAction for a later click.
 */
#include "window/price_watch.h"

#include <algorithm>
#include <cmath>

#include "common/text.h"
#include "desktop/version_info.h"
#include "market/server_paths.h"

namespace pricelet {

namespace {
constexpr const char* kErrorBalloonTitle = "エラーが発生しました。";
constexpr std::size_t kErrorBalloonMaxChars = 250;
constexpr int kErrorBalloonTimeoutMs = 15000;
}  // namespace

// Both jobs start with lastRunTick 0, so each is first due once the tick reaches its period.
PriceWatch::PriceWatch(const PriceWatchPorts& ports, Endpoints endpoints)
    : page(ports.page),
      clock(ports.clock),
      http(ports.http),
      browser(ports.browser),
      host(ports.host),
      endpoints(std::move(endpoints)),
      browserOpens(ports.clock, kMaxBrowserOpensPerSecond, 1000),
      jobs{PeriodicJob(ports.clock, kDefaultPeriodMs, [this] { return Update(); }),
           PeriodicJob(ports.clock, kNewsPeriodMs, [this] { return CheckNews(); }), std::nullopt},
      trayIcon(ports.tray) {}

PriceWatch::~PriceWatch() {
    trayIcon.Remove();
}

void PriceWatch::RestoreSaved(double lastPrice, const SavedSwitches& saved) {
    price = lastPrice;
    // Goes through SetIntervalSeconds, so a bad saved interval is refused and the host hears of a
    // good one.
    if (saved.intervalSeconds) {
        SetIntervalSeconds(*saved.intervalSeconds);
    }
    switches.balloonForPrice = saved.balloonForPrice.value_or(switches.balloonForPrice);
    switches.balloonForNews = saved.balloonForNews.value_or(switches.balloonForNews);
    switches.priceBesideIcon = saved.priceBesideIcon.value_or(switches.priceBesideIcon);
    // Only this switch is applied to the tray at once; the balloon switches are read when a
    // balloon comes.
    trayIcon.ShowPriceBesideIcon(switches.priceBesideIcon);
}

void PriceWatch::OnMarketPage(bool first) {
    const FetchBudgetScope budget(fetchBudget, clock);
    if (first) {
        trayIcon.Add();
        // Forced: on the first call the refresh seeds its last tick with now, so the 5-second
        // spacing test would otherwise skip the download.
        RefreshCurrencyRates(true);
    }
    Update();
}

void PriceWatch::OnTimer() {
    jobs.price.RunIfDue();
    jobs.news.RunIfDue();
    // Strictly after `retryAt`; cleared before Update because a failing fetch may set a new retry,
    // which a later reset would drop.
    if (jobs.retryAt && *jobs.retryAt < clock.NowSeconds()) {
        jobs.retryAt.reset();
        Update();
    }
}

std::uint32_t PriceWatch::MsUntilDue() const {
    std::uint32_t ms = std::min(jobs.price.MsUntilDue(), jobs.news.MsUntilDue());
    if (jobs.retryAt) {
        // Due once the calendar second after `retryAt` has begun, as OnTimer asks.
        const std::int64_t seconds =
            std::max<std::int64_t>(*jobs.retryAt + 1 - clock.NowSeconds(), 0);
        // Multiplied in 64 bits so a far retry cannot wrap; 2 s left with jobs due in 45000 ms
        // gives 2000.
        ms = static_cast<std::uint32_t>(std::min<std::int64_t>(seconds * 1000, ms));
    }
    return ms;
}

bool PriceWatch::SetIntervalSeconds(double seconds) {
    // Written so that NaN fails the test as well.
    if (!(seconds >= 1.0)) {
        return false;
    }
    // A period beyond the 32-bit millisecond count cannot be timed; it is refused
    // rather than wrapped into a short one.
    const double ms = std::trunc(seconds * 1000.0);
    if (!(ms <= static_cast<double>(UINT32_MAX))) {
        return false;
    }
    // lastRunTick is kept, so the next run counts from the last stamp with the new period.
    jobs.price.periodMs = static_cast<std::uint32_t>(ms);
    switches.intervalSeconds = seconds;
    host.DueTimeChanged();
    return true;
}

void PriceWatch::OnBalloonClick() {
    switch (balloonAction) {
        case kBalloonShowWindow:
            host.ShowWindow();
            break;
        case kBalloonOpenNewsList:
            OpenPage(endpoints.newsBase + std::string(server_paths::kNewsListPage));
            break;
        case kBalloonShowError:
            host.ShowMessage(lastErrorText);
            break;
        default:
            break;
    }
}

bool PriceWatch::RunTrayCommand(const TrayCommand& command) {
    switch (command.kind) {
        case TrayCommand::Kind::kSetInterval:
            // True means the command was the watch's, even when the interval is refused.
            SetIntervalSeconds(command.seconds);
            return true;
        case TrayCommand::Kind::kToggleBalloonForPrice:
            switches.balloonForPrice = !switches.balloonForPrice;
            return true;
        case TrayCommand::Kind::kToggleBalloonForNews:
            switches.balloonForNews = !switches.balloonForNews;
            return true;
        case TrayCommand::Kind::kOpenSoftwarePage:
            OpenPage(endpoints.MainPagePrefix());
            return true;
        case TrayCommand::Kind::kOpenNewsPage:
            OpenPage(endpoints.newsBase + std::string(server_paths::kHotNewsPage));
            return true;
        case TrayCommand::Kind::kOpenReleaseNotes: {
            const VersionInfo version = VersionInfo::OfThisProgram();
            OpenPage(endpoints.vendorBase + std::string(server_paths::kPressReleasePage) +
                     "?file_name=" + std::string(server_paths::kReleaseFilePrefix) +
                     version.VersionLabelText("build"));
            return true;
        }
        case TrayCommand::Kind::kToggleStartup:
        case TrayCommand::Kind::kEditAlert:
        case TrayCommand::Kind::kExit:
        case TrayCommand::Kind::kNone:
            break;
    }
    return false;
}

bool PriceWatch::OpenPage(const std::string& url) {
    // OpenInBrowser is not called once Allow refuses.
    return browserOpens.Allow() && OpenInBrowser(browser, url);
}

bool PriceWatch::ReportError(const std::string& text) {
    lastErrorText = text;
    balloonAction = kBalloonShowError;
    // The balloon gets a bounded prefix; a click shows lastErrorText in full.
    trayIcon.ShowBalloon(kErrorBalloonTitle, Utf8Prefix(text, kErrorBalloonMaxChars),
                         kErrorBalloonTimeoutMs, kIconStandardInformation);
    return true;
}

}  // namespace pricelet
