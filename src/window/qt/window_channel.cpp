#include "window/qt/window_channel.h"

#include <QJsonDocument>

namespace pricelet {

namespace {
// A page copy with every element of a large page is well under this.
constexpr qsizetype kMaxLineBytes = 64 * 1024 * 1024;
}  // namespace

WindowChannel::WindowChannel(int descriptor, QObject* parent) : QObject(parent) {
    connect(&socket, &QLocalSocket::readyRead, this, &WindowChannel::ReadLines);
    connect(&socket, &QLocalSocket::disconnected, this, &WindowChannel::Lost);
    connect(&socket, &QLocalSocket::errorOccurred, this, [this] {
        if (socket.state() != QLocalSocket::ConnectedState) {
            Lost();
        }
    });
    if (!socket.setSocketDescriptor(descriptor)) {
        open = false;
    }
}

void WindowChannel::Send(const QJsonObject& message) {
    if (!open) {
        return;
    }
    QByteArray line = QJsonDocument(message).toJson(QJsonDocument::Compact);
    line.append('\n');
    socket.write(line);
}

void WindowChannel::Close() {
    if (!open) {
        return;
    }
    socket.flush();
    socket.disconnectFromServer();
    Lost();
}

void WindowChannel::ReadLines() {
    pending.append(socket.readAll());
    qsizetype start = 0;
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
        const QJsonDocument document = QJsonDocument::fromJson(
            QByteArray::fromRawData(pending.constData() + start, end - start));
        start = end + 1;
        if (!document.isObject()) {
            Close();
            return;
        }
        emit received(document.object());
        if (!open) {
            return;
        }
    }
    pending.remove(0, start);
    if (pending.size() > kMaxLineBytes) {
        Close();
    }
}

void WindowChannel::Lost() {
    if (!open) {
        return;
    }
    open = false;
    emit closed();
}

}  // namespace pricelet
