// The desktop program: wires Qt to the dialog's ports and runs the event loop.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <QWebEngineProfile>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/platform_choice.h"
#include "app/qt/display_probe.h"
#include "app/qt/guarded_application.h"
#include "app/qt/single_instance.h"
#include "app/qt/standard_texts.h"
#include "app/qt/termination_request.h"
#include "app/start_timeline.h"
#include "common/clock.h"
#include "common/paths.h"
#include "desktop/browser_opener.h"
#include "desktop/feed_start.h"
#include "desktop/listener_owners.h"
#include "desktop/loopback_guard.h"
#include "desktop/process_launcher.h"
#include "desktop/program_trust.h"
#include "market/endpoints.h"
#include "market/http_fetch.h"
#include "window/main_dialog.h"
#include "window/qt/agreement_scheme.h"
#include "window/qt/deferred_web_page.h"
#include "window/qt/desktop_services_qt.h"
#include "window/qt/local_engine_link.h"
#include "window/qt/loopback_request_guard.h"
#include "window/qt/main_window.h"
#include "window/qt/tray_backend_qt.h"
#include "window/qt/web_engine_share_context.h"
#include "window/qt/web_page.h"

namespace {

// Chromium refuses to run as root with its sandbox on. Switch it off for this
// process only when running as root, and never over the user's own choice.
void AllowWebEngineAsRoot() {
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

// A build run from its folder, or a program installed beside its feed, finds
// no feed on loopback unless one was started by hand; the package's service
// always answers there. Start the feed that may be started then, and say so.
// Asked at the start, and again whenever the vendor is needed and nothing
// listens (a started feed ends once idle).
pricelet::FeedStartResult StartFeedIfNoneAnswers(pricelet::ListenerOwners& owners,
                                                 unsigned ownUid) {
    using namespace pricelet;
    using Kind = FeedStartResult::Kind;
    PosixProcessLauncher launcher;
    FeedStarter starter(
        owners, ownUid, launcher,
        [ownUid](const std::string& path) { return TrustedProgramFile(path, ownUid); },
        [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); });
    const Endpoints endpoints = Endpoints::FromBuild();
    std::error_code ignored;
    const FeedStartResult result = starter.StartIfNoneAnswers(
        endpoints, QCoreApplication::applicationFilePath().toStdString(),
        std::filesystem::weakly_canonical(std::string(build::kBuildFeedProgram), ignored).string(),
        qEnvironmentVariable("PATH").toStdString(), std::chrono::seconds(10));
    const std::string where = endpoints.vendorBase;
    switch (result.kind) {
        case Kind::kNotLoopback:
        case Kind::kAnswering:
        case Kind::kForeign:  // said when the program first needs the port
            break;
        case Kind::kStarted:
            std::fprintf(stderr, "pricelet: no feed answered at %s; started %s\n", where.c_str(),
                         result.program.c_str());
            break;
        case Kind::kStartedSilent:
            std::fprintf(stderr, "pricelet: started %s, but nothing answers at %s yet\n",
                         result.program.c_str(), where.c_str());
            break;
        case Kind::kNoProgram:
            std::fprintf(stderr,
                         "pricelet: no feed answers at %s and no pricelet-feed was found that "
                         "may be started (beside the program, in its build or on PATH, in "
                         "folders only root or this user may write)\n",
                         where.c_str());
            break;
        case Kind::kStartFailed:
            std::fprintf(stderr, "pricelet: no feed answers at %s and %s could not be started\n",
                         where.c_str(), result.program.c_str());
            break;
    }
    return result;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace pricelet;
    StartTimeline timeline(std::getenv(kStartTimelineVariable));
    timeline.Note("main entered");
    const PlatformChoice platform = ChoosePlatform(ProbeDisplayEnvironment());
    if (!platform.error.empty()) {
        std::fprintf(stderr, "pricelet: %s\n", platform.error.c_str());
        return 1;
    }
    if (!platform.platform.empty()) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(platform.platform));
    }
    AllowWebEngineAsRoot();
    RegisterAgreementScheme();
    ReserveWebEngineShareContext();
    GuardedApplication app(argc, argv);
    timeline.Note("Qt application");
    if (!platform.platform.empty()) {
        // The choice is this program's: programs it starts (the browser) make their own.
        qunsetenv("QT_QPA_PLATFORM");
    }
    QTranslator standardTexts;
    InstallJapaneseStandardTexts(app, standardTexts);
    // Hiding the window leaves the program in the notification area.
    QApplication::setQuitOnLastWindowClosed(false);

    QPointer<QWidget> mainWindow;
    SingleInstance single([&mainWindow] {
        return mainWindow ? mainWindow->windowTitle() : QStringLiteral("Pricelet");
    });
    if (!single.Start()) {
        // A start made after this one already runs.
        return 0;
    }
    timeline.Note("single-instance turn");
    ProcNetListenerOwners listenerOwners;
    const unsigned ownUid = geteuid();
    StartFeedIfNoneAnswers(listenerOwners, ownUid);
    timeline.Note("feed probe");
    QDir::setCurrent(QString::fromStdString(FolderOf("")));

    // Another user's listener on a loopback port is told of once per holder,
    // after the handler that asked has returned.
    QPointer<MainWindow> messageWindow;
    const auto tellForeignListener = [&messageWindow](const ForeignListener& holder) {
        const std::string text = ForeignListenerMessage(holder);
        std::fprintf(stderr, "pricelet: %s\n", text.c_str());
        if (messageWindow) {
            QTimer::singleShot(0, messageWindow, [messageWindow, text] {
                if (messageWindow) {
                    messageWindow->ShowMessage(text);
                }
            });
        }
    };
    const HostPort vendor = HostPortOf(Endpoints::FromBuild().vendorBase);
    LoopbackGuard loopback(listenerOwners, ownUid, tellForeignListener,
                           [&](const std::string& host, int port) {
                               return port == vendor.port && IsLoopbackHost(host) &&
                                      StartFeedIfNoneAnswers(listenerOwners, ownUid).kind ==
                                          FeedStartResult::Kind::kStarted;
                           });
    // Outlasts the profile, which asks it about every request.
    LoopbackRequestGuard engineRequests(loopback);
    // The web engine is made when the window first needs it: a start at login
    // that stays in the notification area never pays for one. Declared in the
    // order they must outlive each other: the scheme handler and the profile
    // outlast the window, which owns the engine's page.
    AgreementSchemeHandler agreementPages;
    std::unique_ptr<QWebEngineProfile> profile;
    MainWindow window;
    mainWindow = &window;
    messageWindow = &window;
    std::unique_ptr<WebPage> engine;
    const auto makeEngine = [&]() -> WebPage* {
        CreateWebEngineShareContext();
        // Nothing of the web engine is kept on disk between runs.
        profile = std::make_unique<QWebEngineProfile>();
        profile->installUrlSchemeHandler(
            QByteArray(kAgreementScheme.data(), kAgreementScheme.size()), &agreementPages);
        profile->setUrlRequestInterceptor(&engineRequests);
        auto* page = new NavigatingPage(profile.get(), &window);
        window.ShowPage(page);
        engine = std::make_unique<WebPage>(new LocalEngineLink(page, page), AgreementPageUrl());
        timeline.Note("web engine created");
        if (timeline.Noting()) {
            QObject::connect(page, &QWebEnginePage::loadStarted, &window,
                             [&timeline] { timeline.Note("load started"); });
            QObject::connect(page, &QWebEnginePage::loadFinished, &window,
                             [&timeline] { timeline.Note("load end"); });
        }
        return engine.get();
    };
    CurlHttpClient curl;
    GuardedHttpClient http(curl, loopback);
    DeferredWebPage webPage(makeEngine, http);
    if (const char* holdAfter = std::getenv(kHoldAfterVariable)) {
        if (const long seconds = std::strtol(holdAfter, nullptr, 10); seconds > 0) {
            webPage.SetHoldAfter(std::chrono::seconds(seconds));
        }
    }
    window.SetVisibilityHooks(
        [&webPage] {
            webPage.ShowInEngine();
            return !webPage.Restoring();
        },
        [&webPage] { webPage.WindowHidden(); });
    timeline.Note("window made");
    QtTrayBackend tray;
    SystemClock clock;
    XdgBrowserOpener browser;
    QtDesktopServices desktop(window, window, webPage);

    MainDialog dialog({webPage, tray, window, clock, http, browser, desktop},
                      Endpoints::FromBuild());
    dialog.SetStartTimeline(&timeline);
    window.SetDialog(&dialog);
    app.SetFailureHandler([&dialog](const std::string& text) { dialog.ReportError(text); });

    QObject::connect(
        &webPage, &DeferredWebPage::beforeNavigate, &window,
        [&dialog](const QString& url, bool) { dialog.OnBeforeNavigate(url.toStdString()); });
    QObject::connect(&webPage, &DeferredWebPage::documentComplete, &window,
                     [&dialog, &window](const QString& url) {
                         dialog.OnDocumentComplete(url.toStdString());
                         window.PageReady();
                     });
    // Not a page event of the page's own: the document grew after it completed,
    // and the window follows as it did at completion. The page tells a new size
    // once, so a window shown but not yet on screen (a busy compositor has not
    // framed it) is fitted too.
    const auto fitShownWindow = [&dialog, &window] {
        if (window.isVisible()) {
            dialog.FitWindowToPage(true);
        }
    };
    QObject::connect(&webPage, &DeferredWebPage::lateLayout, &window, fitShownWindow);
    // The held page shown again is the same document: the window fits it as it
    // fits a page that completed.
    QObject::connect(&webPage, &DeferredWebPage::restored, &window, [fitShownWindow, &window] {
        fitShownWindow();
        window.PageReady();
    });
    // A window waiting for its page appears once the page is there or, while
    // the vendor does not answer, at once with what the engine shows.
    QObject::connect(&webPage, &DeferredWebPage::restoreFailed, &window,
                     [&window] { window.PageReady(); });
    QObject::connect(&webPage, &DeferredWebPage::pageEvent, &window,
                     [&dialog, &window](const PageEventReport& report) {
                         // Without a source element the event is not the program's.
                         if (!report.source || window.Ending()) {
                             return;
                         }
                         dialog.HandlePageEvent(report.kind, *report.source,
                                                report.parent ? &*report.parent : nullptr,
                                                report.enterDown);
                     });
    // Once the program is ending, nothing more reaches the dialog.
    const auto unlessEnding = [&window](auto handler) {
        return [&window, handler] {
            if (!window.Ending()) {
                handler();
            }
        };
    };
    QObject::connect(&tray, &QtTrayBackend::leftClicked, &window,
                     unlessEnding([&dialog] { dialog.OnTrayClick(); }));
    QObject::connect(&tray, &QtTrayBackend::rightClicked, &window,
                     unlessEnding([&dialog] { dialog.OnTrayMenu(); }));
    tray.ExportMenu(
        [&dialog, &window](PopupMenu& menu) {
            if (!window.Ending()) {
                dialog.BuildCurrentTrayMenu(menu);
            }
        },
        [&dialog, &window, &tray](int position) {
            if (window.Ending()) {
                return;
            }
            dialog.RunTrayMenuCommand(position);
            // A host that keeps the menu it read sees the new marks.
            if (!window.Ending()) {
                tray.RefreshMenu();
            }
        });
    QObject::connect(&tray, &QtTrayBackend::balloonClicked, &window,
                     unlessEnding([&dialog] { dialog.OnBalloonClick(); }));
    QObject::connect(&single, &SingleInstance::closeRequested, &window,
                     unlessEnding([&dialog] { dialog.OnCloseRequest(); }));
    TerminationRequest termination;
    QObject::connect(&termination, &TerminationRequest::requested, &window,
                     unlessEnding([&dialog] { dialog.OnCloseRequest(); }));

    dialog.OnInitDialog();
    timeline.Note("navigation asked");
    // A start at login shows only the tray icon, once the market page has loaded.
    if (!desktop.StartupRegistered()) {
        window.Show();
    }
    single.AcceptRequests();
    app.KeepFaultHandlersStanding();
    const int status = QApplication::exec();
    app.SetFailureHandler(nullptr);
    return status;
}
