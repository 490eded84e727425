// The program's side of its window process: what it sends there and what comes
// back. The process is started when the window is first needed and ended when
// the program no longer wants to pay for it; RemoteWindow and RemoteEngineLink
// talk through it, tests through a fake.
#pragma once

#include <QObject>

#include "window/window_protocol.h"

namespace pricelet {

class WindowLink : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    // Starts a window process unless one runs; false when none could be started.
    virtual bool Start() = 0;
    // Ends the window process; nothing is sent to it afterwards.
    virtual void Stop() = 0;
    virtual bool Running() const = 0;
    // Dropped while no window process runs.
    virtual void Send(const window_protocol::ToWindow& message) = 0;

  signals:
    // A new window process runs: it shows nothing and knows nothing yet.
    void started();
    // A message of the window process, one at a time and never inside the read
    // that brought it.
    void received(const pricelet::window_protocol::ToProgram& message);
    // The window process has gone: asked to (`expected`), or it died.
    void ended(bool expected);
};

}  // namespace pricelet
