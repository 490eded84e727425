#pragma once

#include <httplib.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "serving/request_head.h"

namespace pricelet::feed {

struct ConnectionLimits {
    HeadLimits head;
    // For the whole head of each request, counted from when the connection
    // opened or its previous answer went out: idle and slow clients both end.
    std::chrono::milliseconds headWait{5000};
    // For a body after its head, and for an answer from its first byte.
    std::chrono::milliseconds bodyWait{10000};
    std::chrono::milliseconds answerWait{10000};
    // Open connections; the one waiting longest for its head makes room for a
    // new one, so that a crowd of idle clients cannot lock the program out.
    std::size_t mostConnections = 128;
    std::size_t requestsPerConnection = 100;
    // Requests worked on at once, once their heads are complete.
    std::ptrdiff_t concurrentRequests = 8;
};

// httplib's server with connection handling fit for clients other than the
// program: each connection has a thread of its own that only waits for a
// complete head, within bounds of size, line count and time, before a request
// takes one of the working slots. Slow and idle clients therefore hold no slot,
// and a refused or unfinished head is answered and closed without parsing.
class ConnectionServer final : public httplib::Server {
  public:
    static constexpr std::ptrdiff_t kMostConcurrentRequests = 256;

    // `refused` hears of heads answered here rather than by the routes
    // (431 too large, 408 too slow), for the request log.
    ConnectionServer(ConnectionLimits limits, std::function<void(int status)> refused);

    ~ConnectionServer() override;

    // Serves on `fd`, a bound and listening TCP socket that the service
    // manager opened and handed over, as if it had bound it itself; gives its
    // port, or -1 when `fd` has none. The socket stays the manager's: it is
    // never shut down nor listened on again, and this copy of it is closed
    // once the server is gone.
    int Adopt(int fd);

    // Lets as many connections wait to be accepted as the server keeps open,
    // once bound: httplib listens with a queue of 5, and a burst of clients
    // beyond it waits a second for each retry of its connection. A handed
    // socket keeps the queue its manager gave it.
    void WidenAcceptQueue();

    // Accepts connections on the bound or adopted socket until Shutdown, in
    // the calling thread, which a stop wakes. httplib's own loop gives up the
    // socket at the first error of accept() it does not know, and the port
    // goes deaf; here every error is waited out with a short pause, since
    // the socket still listens: the kernel short of memory, the descriptor
    // tables full, a client gone before its connection was taken. The
    // socket is closed once, by the destructor. False without a socket.
    bool Listen();

    // True while Listen is in its accept loop.
    bool Serving() const { return serving.load(); }

    // Stops accepting and ends the connections that wait for a further
    // request; a connection not yet answered gets its answer first. What
    // waits in a handed socket's queue stays there for the next server.
    // Returns once the accept loop has ended.
    void Shutdown();

  private:
    bool process_and_close_socket(socket_t sock) override;

    // The id of `sock` if it may stay, which may end the connection waiting
    // longest; nothing when it must close at once.
    std::optional<std::uint64_t> Admit(socket_t sock);
    // False when the connection must end: shut down to make room, or an
    // answered one once shutting down.
    bool Waiting(std::uint64_t id);
    // True once shutting down: this answer is the connection's last.
    bool Working(std::uint64_t id);
    void Leave(std::uint64_t id);

    struct Open {
        socket_t sock;
        bool waiting = true;
        bool answered = false;  // a request of it has been answered
        bool ended = false;     // shut down to make room; leaves by itself
        std::chrono::steady_clock::time_point since;
    };

    // Working slots: a count under a mutex.
    class Slots {
      public:
        explicit Slots(std::ptrdiff_t count) : free(count) {}
        void Take();
        void Give();

      private:
        std::mutex mutex;
        std::condition_variable freed;
        std::ptrdiff_t free;
    };

    const ConnectionLimits limits;
    const std::function<void(int)> refused;
    Slots slots;
    std::mutex mutex;
    std::map<std::uint64_t, Open> open;
    std::uint64_t nextId = 0;
    bool shuttingDown = false;
    socket_t handed = INVALID_SOCKET;
    // The thread in Listen, woken by a signal when the server stops; it has
    // left its accept loop once `acceptEnded` is set.
    pthread_t listener{};
    std::atomic<bool> listenerKnown{false};
    std::atomic<bool> serving{false};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> acceptEnded{false};
};

}  // namespace pricelet::feed
