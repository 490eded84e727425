// The program's one window and what happens in it: the agreement and the first
// market page, the version question, the page's events and which links leave
// for the browser, the window fitted to its page and the licence tooltip, the
// settings file, the tray clicks and the ways the window closes. Beside it
// stands the price watch, which it hands the market of each completed page.
// It reaches the outside only through the ports it is given, so the desktop
// program wires Qt to it and tests wire fakes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/start_timeline.h"
#include "common/clock.h"
#include "desktop/browser_opener.h"
#include "market/endpoints.h"
#include "market/http_fetch.h"
#include "market/market_list.h"
#include "window/page.h"
#include "window/popup_menu.h"
#include "window/price_watch.h"
#include "window/tracking_tip.h"
#include "window/tray_backend.h"
#include "window/window_host.h"

namespace pricelet {

// What the window side needs from the desktop beyond the engine's ports (pointer
// position, screens, the popup menu, the tooltip window, start at login, ...);
// declared in window/desktop_services.h, where only the window-side operations
// reach for it.
class DesktopServices;

// What became of a save of the settings.
enum class SettingsSave {
    kSaved,
    kNotLoaded,      // nothing written: the settings were never loaded in this run
    kMarketRefused,  // "Setting" saved; the page's market is not on the list, so not its section
    kTooLarge,       // nothing written: the file would grow past its bound
    kFailed,         // the file could not be read or replaced
};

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
// events to the operations below and reads nothing back. Tests check the price
// watch through its own accessors, and set up the few things no operation
// reaches through MainDialogProbe (tests/support/main_dialog_probe.h).
class MainDialog final : private WatchHost {
  public:
    MainDialog(const MainDialogPorts& ports, Endpoints endpoints);
    ~MainDialog() override;
    MainDialog(const MainDialog&) = delete;
    MainDialog& operator=(const MainDialog&) = delete;

    // Window creation: points the settings store at the settings file, then either
    // (silent start) fetches the market list and navigates to MainPageUrl(), or
    // shows the agreement page.
    bool OnInitDialog();
    // Window destruction: saves the settings unless the agreement page is showing.
    void OnDestroy();
    // A close request from outside (a newer instance): the program ends.
    void OnCloseRequest();
    // The user's close button: hides the window on a market page or whenever the
    // tray icon is there (true); ends the program otherwise (false), as on the
    // agreement page before the user agreed.
    bool OnUserClose();
    // The window is about to be shown: fit it to its page, forced.
    void OnShowWindow();
    // Tray callbacks: left click toggles the window, right click opens the menu,
    // a balloon click goes to the watch, whose balloon it is.
    void OnTrayClick();
    void OnTrayMenu();
    void OnBalloonClick() { watch.OnBalloonClick(); }
    // A click on the notice that the desktop has no tray shows the window.
    void OnMissingTrayNoticeClick() { ShowWindow(); }
    // The tray menu as it stands now: the same for the menu shown at the pointer
    // and the one a StatusNotifierItem host reads.
    void BuildCurrentTrayMenu(PopupMenu& menu);
    // The tray menu's command at `position` (0 to 14; -1 does nothing).
    void RunTrayMenuCommand(int position);
    // The price alert's dialog for the current market, open beside the running
    // watch; what it confirms is saved with SaveAlert.
    void EditAlert();
    // A click, key down or mouse move on the shown page; `parent` is the source's
    // parent element when it has one; `enterDown` whether Enter is held down now.
    bool HandlePageEvent(PageEvent event, const PageElement& source, const PageElement* parent,
                         bool enterDown);
    // The market page to show after the agreement or at a silent start.
    std::string MainPageUrl() const;
    // Before the window's page is left: saves the settings when a market page is
    // showing. A frame navigating inside the page leaves nothing and saves nothing.
    void OnBeforeNavigate(const std::string& url, bool isMainFrame);
    bool FitWindowToPage(bool force);
    // Where the start notes the phases it passes; none by default.
    void SetStartTimeline(StartTimeline* notes) { timeline = notes; }

    // The window's timer, woken when the watch's first job is due.
    void OnTimer() { watch.OnTimer(); }
    std::uint32_t MsUntilDue() const { return watch.MsUntilDue(); }
    // The current address, lower-cased, begins with the main page prefix.
    bool IsMainPageShowing() const;

    // Market list and market pages.
    bool FetchMarketList();
    void OnDocumentComplete(const std::string& url);
    // True when the page announces a newer version and the question was asked.
    bool CheckVersion();
    // The market the page describes, handed to the watch.
    void ReadMarketInfo();

    // Settings and the values written into the market page. Nothing is saved
    // before the settings have been loaded once in this run: until then the
    // program holds only defaults, which must not overwrite the user's choices.
    // Saving writes a market's section only for a market of the vendor's list,
    // and never grows the file past its bound; each refusal is said on stderr.
    bool LoadSettings();
    SettingsSave SaveSettings();
    // The alert of the market kept in `section`, set in the watch when that is
    // still the current market, and written at once in one replacement of the file.
    bool SaveAlert(const std::string& section, const AlertSettings& alert);

    // A failure caught anywhere in the program, shown by the watch's balloon.
    bool ReportError(const std::string& text) { return watch.ReportError(text); }

    // The address of the shown page (empty while a navigation is under way).
    std::string CurrentUrl() const { return page.CurrentUrl(); }

    PriceWatch& Watch() { return watch; }
    const PriceWatch& Watch() const { return watch; }

  private:
    friend class MainDialogProbe;

    void ShowWindow() override;
    void ShowMessage(const std::string& text) override;
    void DueTimeChanged() override { window.DueTimeChanged(); }

    void NoteStartPhase(std::string_view phase) {
        if (timeline != nullptr) {
            timeline->Note(phase);
        }
    }
    // A click on `element` when it is a link: true when the dialog opened it in
    // the browser or ignored it, false when the page follows it itself.
    bool HandleLinkClick(const PageElement* element);
    // The licence tooltip beside the pointer (the agreement page's licence link).
    bool ShowLicenceTip();

    Page& page;
    WindowHost& window;
    HttpClient& http;
    DesktopServices& desktop;
    Endpoints endpoints;
    StartTimeline* timeline = nullptr;

    // Set until the first market page has completed: that one starts the tray icon,
    // the timer and the updates. One dialog per process, so it lives here.
    bool firstMainPageLoad = true;
    // Set by the first LoadSettings; SaveSettings writes nothing before.
    bool settingsLoaded = false;
    // Saves of this run that left out a market the list does not name.
    unsigned long refusedMarketSaves = 0;
    // The market pages the vendor lists, by the settings' market name.
    MarketPages marketPages;
    TrackingTip licenceTip;
    PriceWatch watch;
};

}  // namespace pricelet
