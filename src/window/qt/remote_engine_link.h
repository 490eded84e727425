// The engine's page in the window process. Discarding it ends the window
// process, which gives back everything the web engine took (a discarded page in
// this process would give back only its renderer); making it active again
// starts a new one, which shows nothing until the page logic loads its page.
#pragma once

#include <QUrl>

#include "window/qt/engine_link.h"
#include "window/qt/window_link.h"

namespace pricelet {

class RemoteEngineLink final : public EngineLink {
    Q_OBJECT
  public:
    explicit RemoteEngineLink(WindowLink& window, QObject* parent = nullptr);

    void Load(const QUrl& url) override;
    void RunScript(const QString& script) override;
    void SetDiscarded(bool discarded) override;
    QUrl Url() const override { return url; }

  private:
    void OnMessage(const window_protocol::ToProgram& message);

    WindowLink& window;
    // What the engine shows, as it last said.
    QUrl url;
};

}  // namespace pricelet
