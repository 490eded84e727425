// Serves the agreement page compiled into the program under its own "res:"
// address, so the program can tell it apart from every page from the network.
#pragma once

#include <QUrl>
#include <QWebEngineUrlSchemeHandler>

namespace pricelet {

inline constexpr const char* kAgreementScheme = "res";

// Must run before the application object is made.
void RegisterAgreementScheme();

// "res://" followed by the program file's full path, "/" and the page's number.
QUrl AgreementPageUrl();

class AgreementSchemeHandler final : public QWebEngineUrlSchemeHandler {
    Q_OBJECT
  public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

}  // namespace pricelet
