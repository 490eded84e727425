// Serves the agreement page compiled into the program under its own "res:"
// address, so the program can tell it apart from every page from the network.
#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

#include "window/agreement_address.h"

namespace pricelet {

// Must run before the application object is made.
void RegisterAgreementScheme();

// The agreement page's address (window/agreement_address.h).
QUrl AgreementPageUrl();

class AgreementSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace pricelet
