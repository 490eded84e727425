// The web engine's page as the program drives it: it loads addresses, runs the
// program's scripts in the page's own world, and passes on what the page script
// reports. The program's page logic (WebPage) knows nothing else of the engine,
// so the engine can live beside it or elsewhere.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

namespace pricelet {

class EngineLink : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;

    virtual void Load(const QUrl& url) = 0;
    // Runs `script` in the world the page script lives in, after every script
    // asked before it.
    virtual void RunScript(const QString& script) = 0;
    // A discarded page gives its renderer back; it is loaded again to be shown.
    virtual void SetDiscarded(bool discarded) = 0;
    // The address of the document the engine shows now.
    virtual QUrl Url() const = 0;

  signals:
    // Before the engine leaves its page (main frame or a frame inside it); sent
    // before anything of the next document is reported.
    void navigationStarting(const QUrl& url, bool isMainFrame);
    void loadFinished(bool ok);
    // A message of the page script.
    void reported(const QString& message);
    // The engine went away unasked (its process died): nothing it showed is
    // there any more.
    void lost();
};

}  // namespace pricelet
