#include "serving/connection_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace pricelet::feed {
namespace {

using Clock = std::chrono::steady_clock;

// Sent to the thread that waits in accept(), only to interrupt it; no other
// part of the feed uses real-time signals.
int AcceptWakeSignal() {
    return SIGRTMIN;
}

void InstallAcceptWake() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = [](int) {};
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: the interrupted accept() returns, with EINTR.
        action.sa_flags = 0;
        sigaction(AcceptWakeSignal(), &action, nullptr);
    });
}

// A thread per open connection, so that waiting for a head costs no working
// slot. Threads stay for the next connection once theirs has ended: a server
// that makes a thread for each connection spends more on that than on small
// answers. At most `most` threads; a connection beyond them waits for one.
class ConnectionThreads final : public httplib::TaskQueue {
  public:
    // `acceptEnded` is set once the accepting thread has left its loop, the
    // moment it stops its threads.
    ConnectionThreads(std::size_t most, std::atomic<bool>& acceptEnded)
        : most(most), acceptEnded(acceptEnded) {}

    void enqueue(std::function<void()> task) override {
        std::lock_guard lock(mutex);
        tasks.push_back(std::move(task));
        if (tasks.size() > idle && threads.size() < most) {
            try {
                threads.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // The threads there are will take it.
            }
        }
        queued.notify_one();
    }

    void shutdown() override {
        acceptEnded.store(true);
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        queued.notify_all();
        for (std::thread& thread : threads) {
            thread.join();
        }
    }

  private:
    void Work() {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            queued.wait(lock, [this] { return !tasks.empty() || stopping; });
            --idle;
            if (tasks.empty()) {
                return;  // stopping, and nothing left to serve
            }
            std::function<void()> task = std::move(tasks.front());
            tasks.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    const std::size_t most;
    std::atomic<bool>& acceptEnded;
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<std::function<void()>> tasks;
    std::vector<std::thread> threads;  // only the accepting thread adds to it
    std::size_t idle = 0;
    bool stopping = false;
};

// Waits until `sock` is ready for `events` or `deadline` has passed.
bool WaitFor(socket_t sock, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd entry{sock, events, 0};
        const int ready =
            poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno != EINTR) {
            return false;
        }
    }
}

void NameOf(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port) {
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        ip = host;
        port = std::atoi(service);
    }
}

enum class HeadOutcome { kReady, kTooLarge, kTimedOut, kClosed };

// One connection as httplib reads and writes it. The head of each request is
// read here first, whole and within its limits; httplib then parses it from
// the buffer, and reads a body and writes the answer within their time limits.
class Connection final : public httplib::Stream {
  public:
    Connection(socket_t sock, const ConnectionLimits& limits) : sock(sock), limits(limits) {}

    HeadOutcome ReadHead() {
        pending.erase(0, readAt);
        readAt = 0;
        const auto deadline = Clock::now() + limits.headWait;
        for (;;) {
            const HeadScan scan = ScanHead(pending, limits.head);
            if (scan.state == HeadState::kComplete) {
                readDeadline = Clock::now() + limits.bodyWait;
                writing = false;
                return HeadOutcome::kReady;
            }
            if (scan.state == HeadState::kTooLarge) {
                return HeadOutcome::kTooLarge;
            }
            if (!WaitFor(sock, POLLIN, deadline)) {
                return HeadOutcome::kTimedOut;
            }
            char buffer[4096];
            const ssize_t n = recv(sock, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (n <= 0) {
                return HeadOutcome::kClosed;
            }
            pending.append(buffer, static_cast<std::size_t>(n));
        }
    }

    bool HasPartialHead() const { return pending.size() > readAt; }

    // A short answer of our own, then the connection ends.
    void Refuse(int status, std::string_view title, std::string_view reason) {
        const std::string text = std::string(reason) + "\n";
        const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + std::string(title) +
                                   "\r\nConnection: close\r\nContent-Type: text/plain\r\n"
                                   "Content-Length: " +
                                   std::to_string(text.size()) + "\r\n\r\n" + text;
        writing = true;
        writeDeadline = Clock::now() + std::chrono::seconds(2);
        write(answer.data(), answer.size());
    }

    // Closes so that the client reads the answer: a close with unread input
    // would reset the connection and could take the answer with it. What
    // still comes is read and dropped for a moment, not waited for.
    void CloseAfterAnswer() {
        shutdown(sock, SHUT_WR);
        const auto deadline = Clock::now() + std::chrono::milliseconds(500);
        std::size_t dropped = 0;
        char buffer[16384];
        while (dropped < (4u << 20) && WaitFor(sock, POLLIN, deadline)) {
            const ssize_t n = recv(sock, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            dropped += static_cast<std::size_t>(n);
        }
    }

    bool is_readable() const override {
        return HasPartialHead() || WaitFor(sock, POLLIN, readDeadline);
    }

    bool is_writable() const override { return WaitFor(sock, POLLOUT, WriteDeadline()); }

    ssize_t read(char* ptr, size_t size) override {
        if (pending.size() > readAt) {
            const std::size_t n = std::min(size, pending.size() - readAt);
            pending.copy(ptr, n, readAt);
            readAt += n;
            return static_cast<ssize_t>(n);
        }
        for (;;) {
            if (!WaitFor(sock, POLLIN, readDeadline)) {
                return -1;
            }
            const ssize_t n = recv(sock, ptr, size, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            return n;
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        for (;;) {
            if (!WaitFor(sock, POLLOUT, WriteDeadline())) {
                return -1;
            }
            const ssize_t n = send(sock, ptr, size, MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            NameOf(address, length, ip, port);
        }
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            NameOf(address, length, ip, port);
        }
    }

    socket_t socket() const override { return sock; }

  private:
    // The time for an answer runs from its first byte, so that a deliberately
    // delayed answer still gets all of it.
    Clock::time_point WriteDeadline() const {
        if (!writing) {
            writing = true;
            writeDeadline = Clock::now() + limits.answerWait;
        }
        return writeDeadline;
    }

    socket_t sock;
    const ConnectionLimits& limits;
    std::string pending;
    std::size_t readAt = 0;
    Clock::time_point readDeadline{};
    mutable bool writing = false;
    mutable Clock::time_point writeDeadline{};
};

// The pause after a failed accept(): short at first, longer while the
// failures go on, so that a lasting shortage costs a few wakes a second.
class AcceptPause {
  public:
    // Waits before the next try; a stop's signal cuts the wait short.
    void After(int error, int port) {
        if (failures++ == 0) {
            std::cerr << "pricelet-feed: accepting on port " << port
                      << " failed: " << std::strerror(error) << "; trying again\n";
        }
        const int ms = std::min(kLongestMs, kFirstMs << std::min(failures - 1, 10));
        poll(nullptr, 0, ms);
    }
    void Reset() { failures = 0; }

  private:
    static constexpr int kFirstMs = 10;
    static constexpr int kLongestMs = 500;
    int failures = 0;
};

int PortOf(socket_t sock) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    }
    return -1;
}

bool AnnouncesBody(const httplib::Request& req) {
    if (req.has_header("Transfer-Encoding")) {
        return true;
    }
    const auto [first, last] = req.headers.equal_range("Content-Length");
    return std::any_of(first, last, [](const auto& header) { return header.second != "0"; });
}

}  // namespace

ConnectionServer::ConnectionServer(ConnectionLimits limits, std::function<void(int)> refused)
    : limits(limits),
      refused(std::move(refused)),
      slots(std::clamp<std::ptrdiff_t>(limits.concurrentRequests, 1, kMostConcurrentRequests)) {
    // Room for the connections kept open and for those about to be turned away.
    new_task_queue = [this, most = this->limits.mostConnections * 2] {
        return new ConnectionThreads(most, acceptEnded);
    };
    // What the Keep-Alive header of each answer announces.
    set_keep_alive_max_count(this->limits.requestsPerConnection);
    set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(this->limits.headWait).count());
}

void ConnectionServer::Slots::Take() {
    std::unique_lock lock(mutex);
    freed.wait(lock, [this] { return free > 0; });
    --free;
}

void ConnectionServer::Slots::Give() {
    {
        std::lock_guard lock(mutex);
        ++free;
    }
    freed.notify_one();
}

int ConnectionServer::Adopt(int fd) {
    const int port = PortOf(fd);
    if (port < 0) {
        return -1;
    }
    // Accepted connections inherit it: headers and body go out in two writes,
    // which Nagle's algorithm would hold apart.
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // httplib's stop wakes a blocked accept() by shutting the socket down,
    // which would end the manager's socket for good (systemd fails the unit).
    // A signal wakes it instead (see Shutdown), so the loop waits in a
    // blocking accept(), which a socket handed over non-blocking would turn
    // into a busy loop: systemd resets the flag itself at each start unless
    // told otherwise, and it only ever polls the socket.
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1 && (flags & O_NONBLOCK) != 0) {
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    handed = fd;
    svr_sock_ = fd;
    return port;
}

ConnectionServer::~ConnectionServer() {
    // The only close of the listening socket, bound or handed: the accept
    // loop never closes it, whatever accept() said.
    if (svr_sock_ != INVALID_SOCKET) {
        close(svr_sock_);
    }
}

void ConnectionServer::WidenAcceptQueue() {
    // listen() again on a listening socket changes only its queue, and for
    // every holder of the socket: the service manager's own choice stands.
    if (svr_sock_ != INVALID_SOCKET && handed == INVALID_SOCKET) {
        ::listen(svr_sock_, static_cast<int>(limits.mostConnections));
    }
}

void ConnectionServer::Shutdown() {
    {
        std::lock_guard lock(mutex);
        shuttingDown = true;
        for (auto& [id, connection] : open) {
            if (connection.waiting && connection.answered && !connection.ended) {
                ::shutdown(connection.sock, SHUT_RDWR);
                connection.ended = true;
            }
        }
    }
    // The loop sees the request at its next turn, which the signal brings
    // about; one sent before the thread entered accept() is lost, so it is
    // sent until the loop has ended. The socket is never shut down: a handed
    // one is the manager's, and the destructor closes either kind.
    stopRequested.store(true);
    while (listenerKnown.load() && !acceptEnded.load()) {
        pthread_kill(listener, AcceptWakeSignal());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool ConnectionServer::Listen() {
    const socket_t listening = svr_sock_;
    if (listening == INVALID_SOCKET) {
        return false;
    }
    InstallAcceptWake();
    listener = pthread_self();
    std::unique_ptr<httplib::TaskQueue> tasks(new_task_queue());
    listenerKnown.store(true);
    serving.store(true);
    const int port = PortOf(listening);
    AcceptPause pause;
    while (!stopRequested.load()) {
        const socket_t sock = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (sock != INVALID_SOCKET) {
            pause.Reset();
            tasks->enqueue([this, sock] { process_and_close_socket(sock); });
            continue;
        }
        const int error = errno;
        if (error != EINTR && !stopRequested.load()) {
            pause.After(error, port);
        }
    }
    tasks->shutdown();  // sets acceptEnded
    serving.store(false);
    return true;
}

std::optional<std::uint64_t> ConnectionServer::Admit(socket_t sock) {
    std::lock_guard lock(mutex);
    std::size_t staying = 0;
    Open* longest = nullptr;
    for (auto& [id, connection] : open) {
        if (connection.ended) {
            continue;
        }
        ++staying;
        if (connection.waiting && (longest == nullptr || connection.since < longest->since)) {
            longest = &connection;
        }
    }
    if (staying >= limits.mostConnections) {
        if (longest == nullptr) {
            return std::nullopt;  // every one is being answered: this one waits for none
        }
        ::shutdown(longest->sock, SHUT_RDWR);
        longest->ended = true;
    }
    const std::uint64_t id = nextId++;
    open.emplace(id, Open{.sock = sock, .since = Clock::now()});
    return id;
}

bool ConnectionServer::Waiting(std::uint64_t id) {
    std::lock_guard lock(mutex);
    Open& connection = open.at(id);
    connection.waiting = true;
    connection.since = Clock::now();
    // A client that connected before the stop has sent or is sending its
    // request: it is answered. One kept alive after an answer can ask again
    // elsewhere.
    return !connection.ended && !(shuttingDown && connection.answered);
}

bool ConnectionServer::Working(std::uint64_t id) {
    std::lock_guard lock(mutex);
    Open& connection = open.at(id);
    connection.waiting = false;
    connection.answered = true;
    return shuttingDown;
}

void ConnectionServer::Leave(std::uint64_t id) {
    // Under the lock, so that no one shuts down a descriptor number that is
    // already closed and perhaps reused.
    std::lock_guard lock(mutex);
    open.erase(id);
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
    const auto id = Admit(sock);
    if (!id) {
        close(sock);
        return false;
    }
    Connection connection(sock, limits);
    bool answeredUnread = false;  // an answer went out with input left unread
    for (std::size_t served = 0; served < limits.requestsPerConnection; ++served) {
        if (!Waiting(*id)) {
            break;
        }
        const HeadOutcome head = connection.ReadHead();
        const bool stopping = Working(*id);
        if (head == HeadOutcome::kTooLarge) {
            connection.Refuse(431, "Request Header Fields Too Large",
                              "the request head is larger than this server reads");
            refused(431);
            answeredUnread = true;
            break;
        }
        if (head == HeadOutcome::kTimedOut && connection.HasPartialHead()) {
            connection.Refuse(408, "Request Timeout", "the request head did not arrive in time");
            refused(408);
            answeredUnread = true;
            break;
        }
        if (head != HeadOutcome::kReady) {
            break;
        }
        bool last = stopping || served + 1 == limits.requestsPerConnection;
        bool closed = false;
        slots.Take();
        const bool answered = process_request(connection, last, closed, [&](httplib::Request& req) {
            // A body may be refused unread, and then what follows it is no
            // request: the connection ends with this answer.
            if (AnnouncesBody(req)) {
                last = true;
                req.headers.erase("Connection");
                req.set_header("Connection", "close");
            }
        });
        slots.Give();
        if (!answered || closed || last) {
            answeredUnread = answered && last;
            break;
        }
    }
    if (answeredUnread) {
        connection.CloseAfterAnswer();
    }
    Leave(*id);
    ::shutdown(sock, SHUT_RDWR);
    close(sock);
    return true;
}

}  // namespace pricelet::feed
