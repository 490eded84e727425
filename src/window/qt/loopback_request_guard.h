// Every request of the web view to a loopback port passes the program's
// loopback guard first: a market page, its scripts and pictures, a link the
// page follows. Another user's listener gets none of them.
#pragma once

#include <QWebEngineUrlRequestInterceptor>

#include "desktop/loopback_guard.h"

namespace pricelet {

class LoopbackRequestGuard final : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT

  public:
    explicit LoopbackRequestGuard(LoopbackGuard& guard, QObject* parent = nullptr)
        : QWebEngineUrlRequestInterceptor(parent), guard(guard) {}

    // Called on the user-interface thread (Qt 6), like every other use of the guard.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

  private:
    LoopbackGuard& guard;
};

}  // namespace pricelet
