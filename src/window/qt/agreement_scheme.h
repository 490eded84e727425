// Serves the agreement page compiled into the program under its own "res:"
// address, so the program can tell it apart from every page from the network.
#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include "window/agreement_address.h"
#include "window/qt/agreement_page_url.h"

namespace pricelet {

// Must run before the application object is made.
void RegisterAgreementScheme();

// The agreement page's address (window/agreement_address.h).
class AgreementSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    // Serves the page at `pageUrl` (AgreementPageUrl of the program).
    explicit AgreementSchemeHandler(const QUrl& pageUrl, QObject* parent = nullptr)
        : QWebEngineUrlSchemeHandler(parent), pagePath(pageUrl.path()) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override;

  private:
    QString pagePath;
};

}  // namespace pricelet
