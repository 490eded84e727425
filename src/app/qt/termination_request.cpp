/*
 * Turns SIGTERM and SIGINT into the requested signal. The handler writes a byte into one end of a
 * socket pair, and a notifier on the other end wakes the event loop, which drains the byte and
 * emits the signal.
 */
#include "app/qt/termination_request.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace pricelet {

namespace {

// The handler may only write to a descriptor; the event loop reads the other end.
int wakeFds[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    const int saved = errno;
    [[maybe_unused]] const ssize_t written = write(wakeFds[0], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationRequest::TerminationRequest(QObject* parent) : QObject(parent) {
    // Non-blocking, so a full buffer makes the handler's write fail instead of hanging. If the
    // pair cannot be made, no handler is installed.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, wakeFds) != 0) {
        return;
    }
    notifier = new QSocketNotifier(wakeFds[1], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char buffer[16];
        // Several signals that arrive before the loop wakes make only one request.
        while (read(wakeFds[1], buffer, sizeof buffer) > 0) {
        }
        emit requested();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

TerminationRequest::~TerminationRequest() {
    if (notifier == nullptr) {
        return;
    }
    signal(SIGTERM, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    close(wakeFds[0]);
    close(wakeFds[1]);
    wakeFds[0] = wakeFds[1] = -1;
}

}  // namespace pricelet
