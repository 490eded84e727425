#include "window/qt/window_side.h"

#include <QEvent>
#include <QGuiApplication>
#include <QJsonArray>
#include <QScreen>
#include <QWindow>

#include "window/qt/engine_link.h"
#include "window/qt/engine_window.h"
#include "window/qt/window_channel.h"
#include "window/qt/window_messages.h"

namespace pricelet {

namespace messages = window_messages;

namespace {
constexpr int kExposureLookMs = 20;
// A window manager that never frames the window leaves it unexposed: the
// looks end after a few seconds, and the program then knows it so.
constexpr int kMaxExposureLooks = 250;

QJsonArray ArrayOf(const QRect& rect) {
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

    connect(&channel, &WindowChannel::received, this, &WindowSide::OnMessage);
    connect(&channel, &WindowChannel::closed, this, &WindowSide::quitAsked);
    connect(&engine, &EngineLink::navigationStarting, this, [this](const QUrl& url, bool main) {
        this->channel.Send(
            {{messages::kOp, messages::kNavigation}, {"url", url.toString()}, {"main", main}});
    });
    connect(&engine, &EngineLink::loadFinished, this, [this](bool ok) {
        this->channel.Send({{messages::kOp, messages::kLoaded},
                            {"ok", ok},
                            {"url", this->engine.Url().toString()}});
    });
    connect(&engine, &EngineLink::reported, this, [this](const QString& message) {
        this->channel.Send({{messages::kOp, messages::kReport}, {"message", message}});
    });
    connect(&window, &EngineWindow::closeAsked, this, [this] {
        this->channel.Send({{messages::kOp, messages::kClose}});
    });

    // The native window exists from the start, so its exposure and its screen
    // can be followed before it is first shown. The web view makes the window
    // anew when it first renders (for its GL surface): each new native window
    // is followed again.
    window.installEventFilter(this);
    window.winId();
    FollowNativeWindow();
}

void WindowSide::OnMessage(const QJsonObject& message) {
    const QString op = message.value(messages::kOp).toString();
    if (op == messages::kBegin) {
        if (message.value("place").isObject()) {
            Place(message.value("place").toObject());
        }
        begun = true;
        SendState();
    } else if (op == messages::kLoad) {
        engine.Load(QUrl(message.value("url").toString()));
    } else if (op == messages::kRun) {
        engine.RunScript(message.value("script").toString());
    } else if (op == messages::kPlace) {
        Place(message);
    } else if (op == messages::kShow) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
        window.show();
        exposureLooks = 0;
        exposureWatch.start();
    } else if (op == messages::kHide) {
        window.hide();
    } else if (op == messages::kFront) {
        window.BringToFront();
    } else if (op == messages::kQuit) {
        window.AllowClose();
        emit quitAsked();
    }
    StateChanged();
}

void WindowSide::Place(const QJsonObject& place) {
    const int width = place.value("width").toInt();
    const int height = place.value("height").toInt();
    if (width > 0 && height > 0) {
        // The user cannot resize the window; only the program does.
        window.setFixedSize(width, height);
    }
    if (!place.contains("left") || !place.contains("top")) {
        return;
    }
    const int left = place.value("left").toInt();
    const int top = place.value("top").toInt();
    if (place.value("client").toBool()) {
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
    QJsonObject state{{messages::kOp, messages::kState},
                      {"visible", window.isVisible()},
                      {"minimized", window.isMinimized()},
                      {"exposed", handle != nullptr && handle->isExposed()},
                      {"frame", ArrayOf(window.frameGeometry())},
                      {"client", ArrayOf(window.geometry())}};
    if (screen != nullptr) {
        state["screen"] = ArrayOf(screen->geometry());
        state["workArea"] = ArrayOf(screen->availableGeometry());
        state["screenName"] = screen->name();
        state["dpiX"] = screen->logicalDotsPerInchX();
        state["dpiY"] = screen->logicalDotsPerInchY();
    }
    channel.Send(state);
}

}  // namespace pricelet
