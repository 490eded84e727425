// The one gate before the program connects to a loopback address: a download,
// a page the web view loads, each asks first. Another user's listener is
// refused and the user told once; an address nobody listens on may bring the
// program's own feed up first.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "desktop/port_trust.h"
#include "market/http_fetch.h"

namespace pricelet {

class LoopbackGuard {
  public:
    using Tell = std::function<void(const ForeignListener&)>;
    // Starts the program's own feed when nothing listens at host:port; true
    // when one was started.
    using StartFeed = std::function<bool(const std::string& host, int port)>;

    LoopbackGuard(ListenerOwners& owners, unsigned ownUid, Tell tell, StartFeed startFeed = {});

    // False when `url` is a loopback address where a listener that is not
    // root's or the user's would take the connection. The answer holds for
    // the moment asked: a listener of root's (the service manager holds its
    // socket for good) or of the user's own cannot be replaced by another
    // user's while it listens, and the connection follows at once.
    bool MayConnect(const std::string& url);
    // False when the connection a download made to the numeric `address` at
    // `port` reached a loopback port that another user's listener holds.
    // Asked of every connection actually made (`CurlHttpClient`'s check),
    // this also holds for names that reach loopback unseen (`localhost.`, an
    // alias in /etc/hosts) and for every redirect; it starts no feed, as the
    // port answered.
    bool MayUseConnection(const std::string& address, int port);
    // The check for `CurlHttpClient`, asking MayUseConnection.
    ConnectionCheck ConnectionRule() {
        return [this](const std::string& address, int port) {
            return MayUseConnection(address, port);
        };
    }
    // Tells of `holder` of loopback `port` unless it was told of in this run:
    // for a refusal made elsewhere (the window process) on this guard's behalf.
    void TellOnce(int port, const ForeignListener& holder);

  private:
    ListenerOwners& owners;
    unsigned ownUid;
    Tell tell;
    StartFeed startFeed;
    // Each holder of each port is told of once a run, however often and by
    // whichever name of loopback it is asked.
    std::set<std::pair<int, unsigned>> told;
};

// Downloads through the guard: a refused address is an unreachable one.
class GuardedHttpClient final : public HttpClient {
  public:
    GuardedHttpClient(HttpClient& inner, LoopbackGuard& guard) : inner(inner), guard(guard) {}
    FetchResult Fetch(const std::string& url, long timeLimitMs) override;
    FetchedPage FetchPage(const std::string& url, long timeLimitMs) override;

  private:
    HttpClient& inner;
    LoopbackGuard& guard;
};

}  // namespace pricelet
