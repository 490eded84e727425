#include "window/qt/remote_engine_link.h"

#include <QJsonObject>

#include "window/qt/window_messages.h"

namespace pricelet {

namespace messages = window_messages;

RemoteEngineLink::RemoteEngineLink(WindowLink& window, QObject* parent)
    : EngineLink(parent), window(window) {
    connect(&window, &WindowLink::received, this, &RemoteEngineLink::OnMessage);
    connect(&window, &WindowLink::started, this, [this] { url.clear(); });
    connect(&window, &WindowLink::ended, this, [this](bool expected) {
        if (!expected) {
            emit lost();
        }
    });
    window.Start();
}

void RemoteEngineLink::Load(const QUrl& address) {
    window.Send({{messages::kOp, messages::kLoad}, {"url", address.toString()}});
}

void RemoteEngineLink::RunScript(const QString& script) {
    window.Send({{messages::kOp, messages::kRun}, {"script", script}});
}

void RemoteEngineLink::SetDiscarded(bool discarded) {
    if (discarded) {
        window.Stop();
    } else {
        window.Start();
    }
}

void RemoteEngineLink::OnMessage(const QJsonObject& message) {
    const QString op = message.value(messages::kOp).toString();
    if (op == messages::kNavigation) {
        emit navigationStarting(QUrl(message.value("url").toString()),
                                message.value("main").toBool());
    } else if (op == messages::kLoaded) {
        url = QUrl(message.value("url").toString());
        emit loadFinished(message.value("ok").toBool());
    } else if (op == messages::kReport) {
        emit reported(message.value("message").toString());
    }
}

}  // namespace pricelet
