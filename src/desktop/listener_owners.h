// Who holds a listening TCP port. Any local user may take a free loopback
// port, so an answer there proves nothing by itself: what answers is trusted
// by who owns its listening socket.
#pragma once

#include <optional>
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

// Linux: the kernel's sockets of this network namespace, which name the owner
// of each: asked through its socket diagnostics, or where those do not answer,
// read from its tables /proc/net/tcp and /proc/net/tcp6.
class KernelListenerOwners final : public ListenerOwners {
  public:
    std::vector<unsigned> OwnersOf(const std::string& address, int port) override;
};

// The two ways, each alone; the diagnostics give nothing when they do not answer.
std::optional<std::vector<unsigned>> SockDiagListenerOwners(const std::string& address, int port);
std::vector<unsigned> ProcNetListenerOwners(const std::string& address, int port);

// The owners in one such table (either kind) of listening sockets that would
// take a connection to `address` at `port`.
std::vector<unsigned> ListenerOwnersIn(std::string_view table, const std::string& address,
                                       int port);

}  // namespace pricelet
