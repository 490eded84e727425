// The window process: the program's one window and the web engine that fills
// it, started by the program when the window is first needed and ended when it
// has been hidden long enough. It links the web engine so that the program,
// which sits in the notification area all day, does not. It talks to the
// program over the socket it inherits, and ends when the program does.
#include <sys/prctl.h>
#include <unistd.h>

#include <QApplication>
#include <QWebEngineProfile>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "app/qt/feed_on_demand.h"
#include "app/start_timeline.h"
#include "desktop/build_identity.h"
#include "desktop/listener_owners.h"
#include "desktop/loopback_guard.h"
#include "market/endpoints.h"
#include "window/qt/agreement_scheme.h"
#include "window/qt/engine_window.h"
#include "window/qt/local_engine_link.h"
#include "window/qt/loopback_request_guard.h"
#include "window/qt/web_engine_share_context.h"
#include "window/qt/window_channel.h"
#include "window/qt/window_side.h"
#include "window/window_protocol.h"

namespace {

// Chromium refuses to run as root with its sandbox on. Switch it off for this
// process only when running as root, and never over the user's own choice.
void AllowWebEngineAsRoot() {
    if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
}

// The window shows one small page, which Qt Quick and the web engine draw as
// well in software: that spares the GL driver (with Mesa's software renderer,
// LLVM: about 30 MiB and a fifth of a second of every window process's start).
// True when so chosen; a scene graph backend the user chose is kept.
bool DrawInSoftware() {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") ||
        qEnvironmentVariableIsSet("QMLSCENE_DEVICE")) {
        return false;
    }
    qputenv("QT_QUICK_BACKEND", "software");
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    using namespace pricelet;
    namespace protocol = window_protocol;
    // Run from the descriptor the program holds its window program at: the
    // process is named as its file, as desktops and tools know it, and the
    // descriptor goes.
    prctl(PR_SET_NAME, "pricelet-window");
    close(protocol::kProgramDescriptor);
    // Which build the file came from, for a person comparing two of them
    // (start at login copies only its own build's window program).
    if (argc == 2 && std::string_view(argv[1]) == "--build-identity") {
        const std::string_view identity = BuildIdentity();
        std::printf("%.*s\n", static_cast<int>(identity.size()), identity.data());
        return 0;
    }
    if (argc != 2) {
        std::fprintf(stderr, "pricelet-window: started by pricelet only\n");
        return 2;
    }
    const QString programPath = QString::fromLocal8Bit(argv[1]);
    StartTimeline timeline(std::getenv(kStartTimelineVariable));
    timeline.Note("window main entered");
    AllowWebEngineAsRoot();
    const bool drawnInSoftware = DrawInSoftware();
    RegisterAgreementScheme();
    // Named before the application object, so that Qt does not make one of its
    // own; with no context made, the web engine draws in software.
    ReserveWebEngineShareContext();
    // The window is the program's: the desktop names, groups and decorates it so
    // (X11's window class is taken from this variable).
    qputenv("RESOURCE_NAME", "pricelet");
    QCoreApplication::setApplicationName(QStringLiteral("pricelet"));
    QGuiApplication::setDesktopFileName(QStringLiteral("pricelet"));
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    timeline.Note("window Qt application");

    WindowChannel channel(protocol::kChannelDescriptor);
    if (!channel.Open()) {
        std::fprintf(stderr, "pricelet-window: started by pricelet only\n");
        return 2;
    }
    // Pages ask only loopback servers that belong to this user or root; another
    // user's listener is told to the program, which tells the user.
    KernelListenerOwners listenerOwners;
    LoopbackGuard loopback(
        listenerOwners, geteuid(),
        [&channel](const ForeignListener& holder) {
            channel.Send(protocol::Encode(
                protocol::Foreign{protocol::PortOf(holder.address), holder.address, holder.uid}));
        },
        // A feed the program started ends once idle; the page that needs it
        // again starts it, as the program's own downloads do.
        [&](const std::string& host, int port) {
            return StartFeedFor(listenerOwners, geteuid(), programPath.toStdString(), host, port);
        });
    LoopbackRequestGuard engineRequests(loopback);
    AgreementSchemeHandler agreementPages(AgreementPageUrlOf(programPath));

    if (!drawnInSoftware) {
        CreateWebEngineShareContext();
    }
    // Nothing of the web engine is kept on disk between runs.
    QWebEngineProfile profile;
    profile.installUrlSchemeHandler(QByteArray(kAgreementScheme.data(), kAgreementScheme.size()),
                                    &agreementPages);
    profile.setUrlRequestInterceptor(&engineRequests);
    timeline.Note("window profile made");
    EngineWindow window;
    auto* page = new NavigatingPage(&profile, &window);
    window.ShowPage(page);
    LocalEngineLink engine(page);
    timeline.Note("web engine created");
    if (timeline.Noting()) {
        QObject::connect(page, &QWebEnginePage::loadStarted, &window,
                         [&timeline] { timeline.Note("load started"); });
        QObject::connect(page, &QWebEnginePage::loadFinished, &window,
                         [&timeline] { timeline.Note("load end"); });
    }
    WindowSide side(channel, window, engine);
    QObject::connect(&side, &WindowSide::quitAsked, &app, [&window] {
        window.AllowClose();
        window.hide();
        QCoreApplication::exit(0);
    });
    const int status = QApplication::exec();
    // The page goes before the profile it was made with.
    delete page;
    return status;
}
