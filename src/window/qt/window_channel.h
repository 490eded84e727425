// One end of the socket pair between the program and its window process:
// lines, in order, each handed on in its own turn of the event loop, never
// inside the read that brought it. A handler may open a dialog with a loop of
// its own: the lines after it still come, one at a time.
//
// Nothing piles up: the channel reads one bounded chunk, and reads again only
// once every whole line of it has been handed on; a line longer than any
// message could be, or more unsent output than that, cuts the peer off.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <cstddef>
#include <string>

#include "window/window_protocol.h"

namespace pricelet {

class WindowChannel final : public QObject {
    Q_OBJECT
  public:
    // Takes `socket`, one end of a connected stream socket pair; the channel
    // closes it. Not open when `socket` is no such socket.
    explicit WindowChannel(int socket, QObject* parent = nullptr);
    ~WindowChannel() override;

    // Sends one line (without its end).
    void Send(const std::string& line);
    // Closes the channel; `closed` follows.
    void Close();
    // Closes the channel for `reason`, said on the standard error output.
    void Refuse(const std::string& reason);
    bool Open() const { return open; }

    // The framing's work so far, for tests.
    std::size_t BytesScanned() const { return framer.BytesScanned(); }
    // Bytes read and not yet handed on, the line in progress included.
    std::size_t BytesHeld() const { return framer.Held(); }

  signals:
    void lineReceived(const std::string& line);
    // The other end has gone (it ended, crashed or closed), or Close was asked.
    void closed();

  private:
    void ReadChunk();
    void DeliverNext();
    void PostDelivery();
    void WritePending();
    void Lost();

    int descriptor = -1;
    QSocketNotifier* readable = nullptr;
    QSocketNotifier* writable = nullptr;
    window_protocol::LineFramer framer;
    bool deliveryPosted = false;
    std::string outgoing;
    std::size_t outgoingSent = 0;
    bool open = false;
};

}  // namespace pricelet
