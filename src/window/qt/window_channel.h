// One end of the socket pair between the program and its window process: JSON
// objects, one a line, in order. A peer that sends a line longer than any
// message could be, or that is not an object, is cut off.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QLocalSocket>
#include <QObject>

namespace pricelet {

class WindowChannel final : public QObject {
    Q_OBJECT
  public:
    // Takes `socket`, one end of a connected stream socket pair.
    explicit WindowChannel(int socket, QObject* parent = nullptr);

    void Send(const QJsonObject& message);
    // Closes the channel; `closed` follows.
    void Close();
    bool Open() const { return open; }

  signals:
    void received(const QJsonObject& message);
    // The other end has gone (it ended, crashed or closed), or Close was asked.
    void closed();

  private:
    void ReadLines();
    void Lost();

    QLocalSocket socket;
    QByteArray pending;
    bool open = true;
};

}  // namespace pricelet
