#include "window/qt/window_side.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <cstdio>

#include "window/qt/engine_link.h"
#include "window/qt/engine_window.h"
#include "window/qt/window_channel.h"

namespace pricelet {

namespace protocol = window_protocol;

namespace {
constexpr int kExposureLookMs = 20;
// A window manager that never frames the window leaves it unexposed: the
// looks end after a few seconds, and the program then knows it so.
constexpr int kMaxExposureLooks = 250;

protocol::Rectangle RectangleOf(const QRect& rect) {
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}
}  // namespace

WindowSide::WindowSide(WindowChannel& channel, EngineWindow& window, EngineLink& engine)
    : channel(channel), window(window), engine(engine) {
    stateDue.setSingleShot(true);
    stateDue.setInterval(0);
    connect(&stateDue, &QTimer::timeout, this, &WindowSide::SendState);
    // Once shown, the window is framed and put on screen by the desktop, and the
    // frame's geometry changes with no event of its own: the program hears how
    // the window stands once it is on screen, as it does after every change.
    exposureWatch.setInterval(kExposureLookMs);
    connect(&exposureWatch, &QTimer::timeout, this, [this] {
        const QWindow* handle = this->window.windowHandle();
        if (!this->window.isVisible() || (handle != nullptr && handle->isExposed()) ||
            ++exposureLooks > kMaxExposureLooks) {
            exposureWatch.stop();
            SendState();
        }
    });

    connect(&channel, &WindowChannel::lineReceived, this, &WindowSide::OnLine);
    connect(&channel, &WindowChannel::closed, this, &WindowSide::quitAsked);
    connect(&engine, &EngineLink::navigationStarting, this, [this](const QUrl& url, bool main) {
        Send(protocol::Navigation{url.toString().toStdString(), main});
    });
    connect(&engine, &EngineLink::loadFinished, this, [this](bool ok) {
        Send(protocol::Loaded{ok, this->engine.Url().toString().toStdString()});
    });
    connect(&engine, &EngineLink::reported, this,
            [this](const QString& message) { Send(protocol::Report{message.toStdString()}); });
    connect(&window, &EngineWindow::closeAsked, this, [this] { Send(protocol::Close{}); });

    // The native window exists from the start, so its exposure and its screen
    // can be followed before it is first shown. The web view makes the window
    // anew when it first renders (for its GL surface): each new native window
    // is followed again.
    window.installEventFilter(this);
    window.winId();
    FollowNativeWindow();
}

void WindowSide::Send(const protocol::ToProgram& message) {
    channel.Send(protocol::Encode(message));
}

void WindowSide::OnLine(const std::string& line) {
    protocol::Decoded<protocol::ToWindow> decoded = protocol::DecodeToWindow(line);
    if (!decoded.message) {
        channel.Refuse("the program sent " + decoded.refusal);
        return;
    }
    std::visit(protocol::Handlers{
                   [this](const protocol::Begin& begin) {
                       if (!protocol::SpeaksOurs(begin)) {
                           // Another build's program: nothing it asks is
                           // understood as it means it.
                           std::fprintf(stderr,
                                        "pricelet-window: started by version %d, build %s\n",
                                        begin.version, begin.build.c_str());
                           Send(protocol::Mismatch{protocol::kVersion,
                                                   std::string(protocol::BuildIdentity())});
                           window.AllowClose();
                           emit quitAsked();
                           return;
                       }
                       if (begin.place) {
                           Place(*begin.place);
                       }
                       begun = true;
                       SendState();
                   },
                   [this](const protocol::Load& load) {
                       engine.Load(QUrl(QString::fromStdString(load.url)));
                   },
                   [this](const protocol::Run& run) {
                       engine.RunScript(QString::fromStdString(run.script));
                   },
                   [this](const protocol::Place& place) { Place(place.placement); },
                   [this](const protocol::Show&) {
                       window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
                       window.show();
                       exposureLooks = 0;
                       exposureWatch.start();
                   },
                   [this](const protocol::Hide&) { window.hide(); },
                   [this](const protocol::Front&) { window.BringToFront(); },
                   [this](const protocol::Quit&) {
                       window.AllowClose();
                       emit quitAsked();
                   },
               },
               *decoded.message);
    StateChanged();
}

void WindowSide::Place(const protocol::Placement& place) {
    if (place.width > 0 && place.height > 0) {
        // The user cannot resize the window; only the program does.
        window.setFixedSize(place.width, place.height);
    }
    if (!place.position) {
        return;
    }
    const int left = place.position->left;
    const int top = place.position->top;
    if (place.client) {
        // Where the client area stood: a window not yet framed does not know
        // the frame the window manager will add, so it is placed by its client.
        window.setGeometry(left, top, window.width(), window.height());
    } else {
        window.move(left, top);
    }
}

void WindowSide::FollowNativeWindow() {
    QWindow* handle = window.windowHandle();
    if (handle == nullptr || handle == followed) {
        return;
    }
    followed = handle;
    handle->installEventFilter(this);
    connect(handle, &QWindow::screenChanged, this, &WindowSide::StateChanged, Qt::UniqueConnection);
}

bool WindowSide::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::WinIdChange:
        case QEvent::Show:
            FollowNativeWindow();
            StateChanged();
            break;
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            StateChanged();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowSide::StateChanged() {
    if (begun && !stateDue.isActive()) {
        stateDue.start();
    }
}

void WindowSide::SendState() {
    const QWindow* handle = window.windowHandle();
    QScreen* screen = window.screen();
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    protocol::State state;
    state.visible = window.isVisible();
    state.minimized = window.isMinimized();
    state.exposed = handle != nullptr && handle->isExposed();
    state.frame = RectangleOf(window.frameGeometry());
    state.client = RectangleOf(window.geometry());
    if (screen != nullptr) {
        state.screen = protocol::ScreenView{
            RectangleOf(screen->geometry()), RectangleOf(screen->availableGeometry()),
            screen->name().toStdString(), screen->logicalDotsPerInchX(),
            screen->logicalDotsPerInchY()};
    }
    Send(state);
}

}  // namespace pricelet
