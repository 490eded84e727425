// The window process's half of the channel: it does what the program asks of
// the window and of the engine's page, and tells the program what the page and
// the desktop do: navigations, loads, the page script's reports, the user's
// close, and how the window stands on its screen after every change.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <string>

#include "window/window_protocol.h"

namespace pricelet {

class EngineLink;
class EngineWindow;
class WindowChannel;

class WindowSide final : public QObject {
    Q_OBJECT
  public:
    WindowSide(WindowChannel& channel, EngineWindow& window, EngineLink& engine);

  signals:
    // The program asked the window process to end, or it has gone.
    void quitAsked();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Every message of the program is handled here, or refused with its reason.
    void OnLine(const std::string& line);
    void Send(const window_protocol::ToProgram& message);
    void Place(const window_protocol::Placement& place);
    void FollowNativeWindow();
    // Tells the program how the window stands, once the events of a change have
    // all come in.
    void StateChanged();
    void SendState();

    WindowChannel& channel;
    EngineWindow& window;
    EngineLink& engine;
    // Nothing is told before the program has said where the window stands.
    bool begun = false;
    QTimer stateDue;
    // The native window whose events are followed.
    QPointer<QWindow> followed;
    QTimer exposureWatch;
    int exposureLooks = 0;
};

}  // namespace pricelet
