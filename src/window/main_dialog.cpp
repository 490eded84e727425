#include "window/main_dialog.h"

#include <cmath>

#include "common/text.h"

namespace pricelet {

namespace {
constexpr const char* kErrorBalloonTitle = "エラーが発生しました。";
constexpr std::size_t kErrorBalloonMaxChars = 250;
constexpr int kErrorBalloonTimeoutMs = 15000;
}  // namespace

MainDialog::MainDialog(const MainDialogPorts& ports, Endpoints endpoints)
    : page(ports.page),
      trayBackend(ports.tray),
      window(ports.window),
      clock(ports.clock),
      http(ports.http),
      browser(ports.browser),
      desktop(ports.desktop),
      endpoints(std::move(endpoints)),
      browserOpens(ports.clock, kMaxBrowserOpensPerSecond, 1000),
      jobs{PeriodicJob(ports.clock, kDefaultPeriodMs, [this] { return Update(); }),
           PeriodicJob(ports.clock, kNewsPeriodMs, [this] { return CheckNews(); }), std::nullopt},
      trayIcon(ports.tray) {}

MainDialog::~MainDialog() {
    trayIcon.Remove();
}

void MainDialog::OnTimer() {
    jobs.price.RunIfDue();
    jobs.news.RunIfDue();
    if (jobs.retryAt && *jobs.retryAt < clock.NowSeconds()) {
        jobs.retryAt.reset();
        Update();
    }
}

bool MainDialog::SetIntervalSeconds(double seconds) {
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
    const auto periodMs = static_cast<std::uint32_t>(ms);
    if (periodMs != jobs.price.periodMs) {
        jobs.price.periodMs = periodMs;
    }
    switches.intervalSeconds = seconds;
    return true;
}

bool MainDialog::IsMainPageShowing() const {
    return ToLowerAscii(page.CurrentUrl()).starts_with(endpoints.MainPagePrefix());
}

bool MainDialog::OpenPage(const std::string& url) {
    return browserOpens.Allow() && OpenInBrowser(browser, url);
}

bool MainDialog::ReportError(const std::string& text) {
    lastErrorText = text;
    balloonAction = kBalloonShowError;
    trayIcon.ShowBalloon(kErrorBalloonTitle, Utf8Prefix(text, kErrorBalloonMaxChars),
                         kErrorBalloonTimeoutMs, kIconStandardInformation);
    return true;
}

}  // namespace pricelet
