#include "window/qt/window_channel.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace pricelet {

namespace {
// One read's worth: small enough that a flood is handed on as it comes.
constexpr std::size_t kChunkBytes = 64 * 1024;
// Reads of one line in progress in one turn of the event loop.
constexpr int kChunksPerTurn = 16;
// Output the peer does not take: beyond a whole message and a bit, it has
// stopped reading.
constexpr std::size_t kMaxUnsentBytes = 2 * window_protocol::kMaxLineBytes;

bool IsStreamSocket(int descriptor) {
    int type = 0;
    socklen_t length = sizeof type;
    return getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}
}  // namespace

WindowChannel::WindowChannel(int socket, QObject* parent) : QObject(parent) {
    if (socket < 0 || !IsStreamSocket(socket)) {
        return;
    }
    descriptor = socket;
    fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    open = true;
    readable = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    writable = new QSocketNotifier(descriptor, QSocketNotifier::Write, this);
    writable->setEnabled(false);
    connect(readable, &QSocketNotifier::activated, this, &WindowChannel::ReadChunk);
    connect(writable, &QSocketNotifier::activated, this, &WindowChannel::WritePending);
}

WindowChannel::~WindowChannel() {
    if (descriptor >= 0) {
        close(descriptor);
    }
}

void WindowChannel::Send(const std::string& line) {
    if (!open) {
        return;
    }
    if (outgoing.size() - outgoingSent + line.size() + 1 > kMaxUnsentBytes) {
        Refuse("the other end takes nothing any more");
        return;
    }
    outgoing.append(line);
    outgoing.push_back('\n');
    WritePending();
}

void WindowChannel::WritePending() {
    while (open && outgoingSent < outgoing.size()) {
        const ssize_t written = send(descriptor, outgoing.data() + outgoingSent,
                                     outgoing.size() - outgoingSent, MSG_NOSIGNAL);
        if (written > 0) {
            outgoingSent += static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writable->setEnabled(true);
            return;
        }
        Lost();
        return;
    }
    if (open) {
        outgoing.clear();
        outgoingSent = 0;
        writable->setEnabled(false);
    }
}

void WindowChannel::ReadChunk() {
    if (!open) {
        return;
    }
    // No more is read until what this read brings has been handed on.
    readable->setEnabled(false);
    // A long line comes in several chunks in one turn; a chunk that ends a line
    // ends the turn.
    for (int chunks = 0; chunks < kChunksPerTurn; ++chunks) {
        const std::size_t room = std::min(kChunkBytes, framer.Room());
        if (room == 0) {
            Refuse("a line longer than any message");
            return;
        }
        char chunk[kChunkBytes];
        const ssize_t got = read(descriptor, chunk, room);
        if (got == 0) {
            Lost();
            return;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) {
                break;
            }
            Lost();
            return;
        }
        if (!framer.Append(std::string_view(chunk, static_cast<std::size_t>(got)))) {
            Refuse("a line longer than any message");
            return;
        }
        if (framer.HasLine()) {
            PostDelivery();
            return;
        }
        if (static_cast<std::size_t>(got) < room) {
            break;
        }
    }
    readable->setEnabled(true);
}

void WindowChannel::PostDelivery() {
    if (!deliveryPosted) {
        deliveryPosted = true;
        QMetaObject::invokeMethod(this, &WindowChannel::DeliverNext, Qt::QueuedConnection);
    }
}

void WindowChannel::DeliverNext() {
    deliveryPosted = false;
    if (!open) {
        return;
    }
    std::optional<std::string> line = framer.Next();
    if (!line) {
        if (framer.Overflowed()) {
            Refuse("a line longer than any message");
        } else {
            readable->setEnabled(true);
        }
        return;
    }
    // The next line, or the next read, is on its way before this one is
    // handled: a handler that waits for the user holds nothing up.
    if (framer.HasLine()) {
        PostDelivery();
    } else {
        readable->setEnabled(true);
    }
    emit lineReceived(*line);
}

void WindowChannel::Close() {
    if (!open) {
        return;
    }
    // What was sent goes out if the socket takes it now; the end of the
    // stream tells the rest.
    WritePending();
    if (open) {
        shutdown(descriptor, SHUT_RDWR);
    }
    Lost();
}

void WindowChannel::Refuse(const std::string& reason) {
    if (!open) {
        return;
    }
    std::fprintf(stderr, "pricelet: window channel closed: %s\n", reason.c_str());
    Close();
}

void WindowChannel::Lost() {
    if (!open) {
        return;
    }
    open = false;
    readable->setEnabled(false);
    writable->setEnabled(false);
    emit closed();
}

}  // namespace pricelet
