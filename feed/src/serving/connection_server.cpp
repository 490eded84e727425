#include "serving/connection_server.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace pricelet::feed {
namespace {

using Clock = std::chrono::steady_clock;

// A thread per open connection, so that waiting for a head costs no working
// slot. Threads stay for the next connection once theirs has ended: a server
// that makes a thread for each connection spends more on that than on small
// answers. At most `most` threads; a connection beyond them waits for one.
class ConnectionThreads final : public httplib::TaskQueue {
  public:
    explicit ConnectionThreads(std::size_t most) : most_(most) {}

    void enqueue(std::function<void()> task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        if (tasks_.size() > idle_ && threads_.size() < most_) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                // The threads there are will take it.
            }
        }
        queued_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        queued_.notify_all();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

  private:
    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            ++idle_;
            queued_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
            --idle_;
            if (tasks_.empty()) {
                return;  // stopping, and nothing left to serve
            }
            std::function<void()> task = std::move(tasks_.front());
            tasks_.pop_front();
            lock.unlock();
            task();
            lock.lock();
        }
    }

    const std::size_t most_;
    std::mutex mutex_;
    std::condition_variable queued_;
    std::deque<std::function<void()>> tasks_;
    std::vector<std::thread> threads_;  // only the accepting thread adds to it
    std::size_t idle_ = 0;
    bool stopping_ = false;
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
    Connection(socket_t sock, const ConnectionLimits& limits) : sock_(sock), limits_(limits) {}

    HeadOutcome ReadHead() {
        pending_.erase(0, readAt_);
        readAt_ = 0;
        const auto deadline = Clock::now() + limits_.headWait;
        for (;;) {
            const HeadScan scan = ScanHead(pending_, limits_.head);
            if (scan.state == HeadState::kComplete) {
                readDeadline_ = Clock::now() + limits_.bodyWait;
                writing_ = false;
                return HeadOutcome::kReady;
            }
            if (scan.state == HeadState::kTooLarge) {
                return HeadOutcome::kTooLarge;
            }
            if (!WaitFor(sock_, POLLIN, deadline)) {
                return HeadOutcome::kTimedOut;
            }
            char buffer[4096];
            const ssize_t n = recv(sock_, buffer, sizeof buffer, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            if (n <= 0) {
                return HeadOutcome::kClosed;
            }
            pending_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    bool HasPartialHead() const { return pending_.size() > readAt_; }

    // A short answer of our own, then the connection ends.
    void Refuse(int status, std::string_view title, std::string_view reason) {
        const std::string text = std::string(reason) + "\n";
        const std::string answer = "HTTP/1.1 " + std::to_string(status) + " " + std::string(title) +
                                   "\r\nConnection: close\r\nContent-Type: text/plain\r\n"
                                   "Content-Length: " +
                                   std::to_string(text.size()) + "\r\n\r\n" + text;
        writing_ = true;
        writeDeadline_ = Clock::now() + std::chrono::seconds(2);
        write(answer.data(), answer.size());
    }

    // Closes so that the client reads the answer: a close with unread input
    // would reset the connection and could take the answer with it. What
    // still comes is read and dropped for a moment, not waited for.
    void CloseAfterAnswer() {
        shutdown(sock_, SHUT_WR);
        const auto deadline = Clock::now() + std::chrono::milliseconds(500);
        std::size_t dropped = 0;
        char buffer[16384];
        while (dropped < (4u << 20) && WaitFor(sock_, POLLIN, deadline)) {
            const ssize_t n = recv(sock_, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            dropped += static_cast<std::size_t>(n);
        }
    }

    bool is_readable() const override {
        return HasPartialHead() || WaitFor(sock_, POLLIN, readDeadline_);
    }

    bool is_writable() const override { return WaitFor(sock_, POLLOUT, WriteDeadline()); }

    ssize_t read(char* ptr, size_t size) override {
        if (pending_.size() > readAt_) {
            const std::size_t n = std::min(size, pending_.size() - readAt_);
            pending_.copy(ptr, n, readAt_);
            readAt_ += n;
            return static_cast<ssize_t>(n);
        }
        for (;;) {
            if (!WaitFor(sock_, POLLIN, readDeadline_)) {
                return -1;
            }
            const ssize_t n = recv(sock_, ptr, size, 0);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            return n;
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        for (;;) {
            if (!WaitFor(sock_, POLLOUT, WriteDeadline())) {
                return -1;
            }
            const ssize_t n = send(sock_, ptr, size, MSG_NOSIGNAL);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
                continue;
            }
            return n;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getpeername(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            NameOf(address, length, ip, port);
        }
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(sock_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
            NameOf(address, length, ip, port);
        }
    }

    socket_t socket() const override { return sock_; }

  private:
    // The time for an answer runs from its first byte, so that a deliberately
    // delayed answer still gets all of it.
    Clock::time_point WriteDeadline() const {
        if (!writing_) {
            writing_ = true;
            writeDeadline_ = Clock::now() + limits_.answerWait;
        }
        return writeDeadline_;
    }

    socket_t sock_;
    const ConnectionLimits& limits_;
    std::string pending_;
    std::size_t readAt_ = 0;
    Clock::time_point readDeadline_{};
    mutable bool writing_ = false;
    mutable Clock::time_point writeDeadline_{};
};

bool AnnouncesBody(const httplib::Request& req) {
    if (req.has_header("Transfer-Encoding")) {
        return true;
    }
    const auto [first, last] = req.headers.equal_range("Content-Length");
    return std::any_of(first, last, [](const auto& header) { return header.second != "0"; });
}

}  // namespace

ConnectionServer::ConnectionServer(ConnectionLimits limits, std::function<void(int)> refused)
    : limits_(limits),
      refused_(std::move(refused)),
      slots_(std::clamp<std::ptrdiff_t>(limits.concurrentRequests, 1, kMostConcurrentRequests)) {
    // Room for the connections kept open and for those about to be turned away.
    new_task_queue = [most = limits_.mostConnections * 2] { return new ConnectionThreads(most); };
    // What the Keep-Alive header of each answer announces.
    set_keep_alive_max_count(limits_.requestsPerConnection);
    set_keep_alive_timeout(
        std::chrono::duration_cast<std::chrono::seconds>(limits_.headWait).count());
}

void ConnectionServer::Slots::Take() {
    std::unique_lock lock(mutex_);
    freed_.wait(lock, [this] { return free_ > 0; });
    --free_;
}

void ConnectionServer::Slots::Give() {
    {
        std::lock_guard lock(mutex_);
        ++free_;
    }
    freed_.notify_one();
}

int ConnectionServer::Adopt(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    int port = -1;
    if (address.ss_family == AF_INET) {
        port = ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    } else if (address.ss_family == AF_INET6) {
        port = ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    }
    // Accepted connections inherit it: headers and body go out in two writes,
    // which Nagle's algorithm would hold apart.
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // httplib's stop wakes a blocked accept() by shutting the socket down,
    // which would end the manager's socket for good (systemd fails the unit).
    // Waiting in poll() with a time-out lets the loop see the stop instead.
    set_idle_interval(std::chrono::milliseconds(100));
    handed_ = fd;
    svr_sock_ = fd;
    return port;
}

ConnectionServer::~ConnectionServer() {
    if (handed_ != INVALID_SOCKET) {
        close(handed_);
    }
}

void ConnectionServer::WidenAcceptQueue() {
    // listen() again on a listening socket changes only its queue, and for
    // every holder of the socket: the service manager's own choice stands.
    if (svr_sock_ != INVALID_SOCKET && handed_ == INVALID_SOCKET) {
        ::listen(svr_sock_, static_cast<int>(limits_.mostConnections));
    }
}

void ConnectionServer::Shutdown() {
    {
        std::lock_guard lock(mutex_);
        shuttingDown_ = true;
        for (auto& [id, open] : open_) {
            if (open.waiting && open.answered && !open.ended) {
                ::shutdown(open.sock, SHUT_RDWR);
                open.ended = true;
            }
        }
    }
    if (handed_ != INVALID_SOCKET) {
        // The accept loop ends within its idle interval; the socket is
        // closed, not shut down, once it has (the destructor).
        svr_sock_ = INVALID_SOCKET;
    } else {
        stop();
    }
}

std::optional<std::uint64_t> ConnectionServer::Admit(socket_t sock) {
    std::lock_guard lock(mutex_);
    std::size_t staying = 0;
    Open* longest = nullptr;
    for (auto& [id, open] : open_) {
        if (open.ended) {
            continue;
        }
        ++staying;
        if (open.waiting && (longest == nullptr || open.since < longest->since)) {
            longest = &open;
        }
    }
    if (staying >= limits_.mostConnections) {
        if (longest == nullptr) {
            return std::nullopt;  // every one is being answered: this one waits for none
        }
        ::shutdown(longest->sock, SHUT_RDWR);
        longest->ended = true;
    }
    const std::uint64_t id = nextId_++;
    open_.emplace(id, Open{.sock = sock, .since = Clock::now()});
    return id;
}

bool ConnectionServer::Waiting(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    Open& open = open_.at(id);
    open.waiting = true;
    open.since = Clock::now();
    // A client that connected before the stop has sent or is sending its
    // request: it is answered. One kept alive after an answer can ask again
    // elsewhere.
    return !open.ended && !(shuttingDown_ && open.answered);
}

bool ConnectionServer::Working(std::uint64_t id) {
    std::lock_guard lock(mutex_);
    Open& open = open_.at(id);
    open.waiting = false;
    open.answered = true;
    return shuttingDown_;
}

void ConnectionServer::Leave(std::uint64_t id) {
    // Under the lock, so that no one shuts down a descriptor number that is
    // already closed and perhaps reused.
    std::lock_guard lock(mutex_);
    open_.erase(id);
}

bool ConnectionServer::process_and_close_socket(socket_t sock) {
    const auto id = Admit(sock);
    if (!id) {
        close(sock);
        return false;
    }
    Connection connection(sock, limits_);
    bool answeredUnread = false;  // an answer went out with input left unread
    for (std::size_t served = 0; served < limits_.requestsPerConnection; ++served) {
        if (!Waiting(*id)) {
            break;
        }
        const HeadOutcome head = connection.ReadHead();
        const bool stopping = Working(*id);
        if (head == HeadOutcome::kTooLarge) {
            connection.Refuse(431, "Request Header Fields Too Large",
                              "the request head is larger than this server reads");
            refused_(431);
            answeredUnread = true;
            break;
        }
        if (head == HeadOutcome::kTimedOut && connection.HasPartialHead()) {
            connection.Refuse(408, "Request Timeout", "the request head did not arrive in time");
            refused_(408);
            answeredUnread = true;
            break;
        }
        if (head != HeadOutcome::kReady) {
            break;
        }
        bool last = stopping || served + 1 == limits_.requestsPerConnection;
        bool closed = false;
        slots_.Take();
        const bool answered = process_request(connection, last, closed, [&](httplib::Request& req) {
            // A body may be refused unread, and then what follows it is no
            // request: the connection ends with this answer.
            if (AnnouncesBody(req)) {
                last = true;
                req.headers.erase("Connection");
                req.set_header("Connection", "close");
            }
        });
        slots_.Give();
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
