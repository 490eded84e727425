/*
 * Blocks each web-view request whose fully encoded URL the loopback guard refuses.
 */
#include "window/qt/loopback_request_guard.h"

#include <QWebEngineUrlRequestInfo>

namespace pricelet {

void LoopbackRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (!guard.MayConnect(info.requestUrl().toString(QUrl::FullyEncoded).toStdString())) {
        info.block(true);
    }
}

}  // namespace pricelet
