// The engine's page in this process: the web page that reports its navigations,
// the page script injected at every document's creation, and the web channel
// it reports over.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include "window/qt/engine_link.h"

class QWebEngineProfile;

namespace pricelet {

// The web page: it asks before every navigation, so that the settings of the page
// being left can still be saved.
class NavigatingPage : public QWebEnginePage {
    Q_OBJECT
  public:
    NavigatingPage(QWebEngineProfile* profile, QObject* parent);

  signals:
    void navigationStarting(const QUrl& url, bool isMainFrame);

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};

// The object the page script talks to over the web channel.
class PageBridge : public QObject {
    Q_OBJECT
  public:
    using QObject::QObject;
  public slots:
    void report(const QString& message);
  signals:
    void reported(const QString& message);
};

class LocalEngineLink final : public EngineLink {
    Q_OBJECT
  public:
    // `page` outlives the link.
    explicit LocalEngineLink(NavigatingPage* page, QObject* parent = nullptr);

    void Load(const QUrl& url) override;
    void RunScript(const QString& script) override;
    void SetDiscarded(bool discarded) override;
    QUrl Url() const override;

  private:
    NavigatingPage* page;
};

}  // namespace pricelet
