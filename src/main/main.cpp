// The desktop program: wires Qt to the dialog's ports and runs the event loop.
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QTranslator>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/platform_choice.h"
#include "app/qt/display_probe.h"
#include "app/qt/feed_on_demand.h"
#include "app/qt/guarded_application.h"
#include "app/qt/single_instance.h"
#include "app/qt/standard_texts.h"
#include "app/qt/termination_request.h"
#include "app/resting_pages.h"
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
#include "window/qt/agreement_page_url.h"
#include "window/qt/deferred_web_page.h"
#include "window/qt/desktop_services_qt.h"
#include "window/qt/remote_engine_link.h"
#include "window/qt/remote_window.h"
#include "window/qt/tray_backend_qt.h"
#include "window/qt/web_page.h"
#include "window/qt/window_process.h"

namespace {
// How long after the start, or after a window process has gone, the program
// counts as at rest.
constexpr int kComingToRestMs = 5000;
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
    GuardedApplication app(argc, argv);
    timeline.Note("Qt application");
    // The window process shows its window where the tray is; programs started
    // otherwise (the browser) make their own choice.
    const QString windowPlatform = QGuiApplication::platformName();
    if (!platform.platform.empty()) {
        qunsetenv("QT_QPA_PLATFORM");
    }
    QTranslator standardTexts;
    InstallJapaneseStandardTexts(app, standardTexts);
    // Hiding the window leaves the program in the notification area.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance single([] { return QStringLiteral("Pricelet"); });
    if (!single.Start()) {
        // A start made after this one already runs.
        return 0;
    }
    timeline.Note("single-instance turn");
    KernelListenerOwners listenerOwners;
    const unsigned ownUid = geteuid();
    const std::string programPath = QCoreApplication::applicationFilePath().toStdString();
    StartFeedIfNoneAnswers(listenerOwners, ownUid, programPath);
    timeline.Note("feed probe");
    QDir::setCurrent(QString::fromStdString(FolderOf("")));

    // Another user's listener on a loopback port is told of once per holder,
    // after the handler that asked has returned.
    QPointer<RemoteWindow> messageWindow;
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
    // A feed the program started ends once idle: a request for any of its
    // servers (a ticker, the news) brings it up again.
    LoopbackGuard loopback(listenerOwners, ownUid, tellForeignListener,
                           [&](const std::string& host, int port) {
                               return StartFeedFor(listenerOwners, ownUid, programPath, host, port);
                           });
    // The window and the web engine live in a process of their own, made when
    // the window is first needed: a start at login that stays in the
    // notification area never pays for one, and one hidden long enough gives
    // all of it back.
    // Held from the start: the window process is always of this program's
    // build, also after an upgrade replaced the file.
    WindowProcess windowProcess(OpenWindowProgram(QCoreApplication::applicationFilePath(), ownUid),
                                windowPlatform);
    RemoteWindow window(windowProcess);
    messageWindow = &window;
    // Said from the event loop: a close asked while the box is open (a newer
    // start, SIGTERM) must end that loop too.
    QObject::connect(
        &window, &RemoteWindow::windowProgramMissing, &window,
        [&window] {
            std::fprintf(stderr,
                         "pricelet: no pricelet-window beside the program or in ../lib/pricelet "
                         "(in folders only root or this user may write): the window cannot open\n");
            window.ShowMessage(
                "ウィンドウを表示するプログラム(pricelet-window)が見つからないため、"
                "ウィンドウを開けません。");
        },
        Qt::QueuedConnection);
    QObject::connect(
        &window, &RemoteWindow::windowProgramReplaced, &window,
        [&window] {
            window.ShowMessage(
                "ウィンドウを表示するプログラムが別の版に置き換えられたため、"
                "ウィンドウを開けません。Pricelet を再起動してください。");
        },
        Qt::QueuedConnection);
    QObject::connect(&window, &RemoteWindow::foreignListener, &window,
                     [&loopback](int port, const QString& address, unsigned uid) {
                         loopback.TellOnce(port, {address.toStdString(), uid, UserNameOf(uid)});
                     });
    std::unique_ptr<WebPage> engine;
    const auto makeEngine = [&]() -> WebPage* {
        engine = std::make_unique<WebPage>(new RemoteEngineLink(windowProcess, &window),
                                           AgreementPageUrl());
        timeline.Note("window process asked");
        return engine.get();
    };
    // Asked before a download (which may bring the feed up) and again on every
    // connection it makes: a redirect or a name may lead to another port.
    CurlHttpClient curl(loopback.ConnectionRule());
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
    QtDesktopServices desktop(window, webPage);
    const bool startedAtLogin = desktop.StartupRegistered();
    tray.SetStartedByHand(!startedAtLogin);

    MainDialog dialog({webPage, tray, window, clock, http, browser, desktop},
                      Endpoints::FromBuild());
    dialog.SetStartTimeline(&timeline);
    if (const char* oldAfter = std::getenv(kOldPriceAfterVariable)) {
        if (const long seconds = std::strtol(oldAfter, nullptr, 10); seconds > 0) {
            dialog.Watch().SetOldPriceAfterSeconds(seconds);
        }
    }
    window.SetDialog(&dialog);
    app.SetFailureHandler([&dialog](const std::string& text) { dialog.ReportError(text); });

    QObject::connect(&webPage, &DeferredWebPage::beforeNavigate, &window,
                     [&dialog](const QString& url, bool isMainFrame) {
                         dialog.OnBeforeNavigate(url.toStdString(), isMainFrame);
                     });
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
        if (window.ShownOrShowing()) {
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
    QObject::connect(&tray, &QtTrayBackend::missingTrayNoticeClicked, &window,
                     unlessEnding([&dialog] { dialog.OnMissingTrayNoticeClick(); }));
    QObject::connect(&single, &SingleInstance::closeRequested, &window,
                     unlessEnding([&dialog] { dialog.OnCloseRequest(); }));
    TerminationRequest termination;
    QObject::connect(&termination, &TerminationRequest::requested, &window,
                     unlessEnding([&dialog] { dialog.OnCloseRequest(); }));

    // Come to rest, the program lets go of the pages its start or its last
    // window touched once (resting_pages.h): a while after the start, and after
    // each window process has gone.
    QTimer comingToRest;
    comingToRest.setSingleShot(true);
    comingToRest.setInterval(kComingToRestMs);
    QObject::connect(&comingToRest, &QTimer::timeout, [] { GiveBackRestingPages(); });
    QObject::connect(&windowProcess, &WindowLink::ended, &comingToRest,
                     [&comingToRest] { comingToRest.start(); });
    comingToRest.start();

    dialog.OnInitDialog();
    timeline.Note("navigation asked");
    // A start at login shows only the tray icon, once the market page has loaded.
    if (!startedAtLogin) {
        window.Show();
    }
    single.AcceptRequests();
    app.KeepFaultHandlersStanding();
    const int status = QApplication::exec();
    app.SetFailureHandler(nullptr);
    return status;
}
