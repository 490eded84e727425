/*
 * Gives the page logic an EngineLink whose page lives in the window process behind WindowLink.
 * Commands go out as protocol messages. Replies are sorted by type: page ones become EngineLink
 * signals, and window ones are left to RemoteWindow. The URL last reported loaded is kept here and
 * cleared whenever the window process starts.
 */
#include "window/qt/remote_engine_link.h"

namespace pricelet {

namespace protocol = window_protocol;

RemoteEngineLink::RemoteEngineLink(WindowLink& window, QObject* parent)
    : EngineLink(parent), window(window) {
    connect(&window, &WindowLink::received, this, &RemoteEngineLink::OnMessage);
    // A freshly started window process shows nothing, so the old address no longer holds.
    connect(&window, &WindowLink::started, this, [this] { url.clear(); });
    connect(&window, &WindowLink::ended, this, [this](bool expected) {
        // Only an end the link reports as unexpected raises lost.
        if (!expected) {
            emit lost();
        }
    });
    // The window process is started as soon as the link exists.
    window.Start();
}

void RemoteEngineLink::Load(const QUrl& address) {
    window.Send(protocol::Load{address.toString().toStdString()});
}

void RemoteEngineLink::RunScript(const QString& script) {
    window.Send(protocol::Run{script.toStdString()});
}

void RemoteEngineLink::SetDiscarded(bool discarded) {
    // Discarding stops the whole window process, and making the page active again starts a new
    // one.
    if (discarded) {
        window.Stop();
    } else {
        window.Start();
    }
}

void RemoteEngineLink::OnMessage(const protocol::ToProgram& message) {
    std::visit(protocol::Handlers{
                   [this](const protocol::Navigation& navigation) {
                       emit navigationStarting(QUrl(QString::fromStdString(navigation.url)),
                                               navigation.main);
                   },
                   [this](const protocol::Loaded& loaded) {
                       // Kept whether or not the load succeeded. A navigation alone does not
                       // change it.
                       url = QUrl(QString::fromStdString(loaded.url));
                       emit loadFinished(loaded.ok);
                   },
                   [this](const protocol::Report& report) {
                       emit reported(QString::fromStdString(report.message));
                   },
                   // The window's own business (RemoteWindow).
                   [](const protocol::State&) {},
                   [](const protocol::Close&) {},
                   [](const protocol::Foreign&) {},
                   [](const protocol::Mismatch&) {},
               },
               message);
}

}  // namespace pricelet
