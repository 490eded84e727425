// Who holds a listening TCP port. Any local user may take a free loopback
// port, so an answer there proves nothing by itself: what answers is trusted
// by who owns its listening socket.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pricelet {

class ListenerOwners {
  public:
    virtual ~ListenerOwners() = default;
    // The user ids owning every listening socket that would take a connection
    // to `address` (numeric, "127.0.0.1" or "::1") at `port`: one bound to
    // that address, or to the wildcard. Empty when none listens.
    virtual std::vector<unsigned> OwnersOf(const std::string& address, int port) = 0;
};

// Linux: the kernel's socket tables of this network namespace,
// /proc/net/tcp and /proc/net/tcp6, which name the owner of each socket.
class ProcNetListenerOwners final : public ListenerOwners {
  public:
    std::vector<unsigned> OwnersOf(const std::string& address, int port) override;
};

// The owners in one such table (either kind) of listening sockets that would
// take a connection to `address` at `port`.
std::vector<unsigned> ListenerOwnersIn(std::string_view table, const std::string& address,
                                       int port);

}  // namespace pricelet
