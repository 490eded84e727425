// Whether the program may talk to what listens on a loopback port: only when
// its listener belongs to root (the system service's socket) or to the user.
// Any other local user can take a free loopback port, and would otherwise
// serve the program its market list, pages and prices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "desktop/listener_owners.h"

namespace pricelet {

// The numeric addresses a connection to `host` reaches on this machine's
// loopback ("localhost" both of them, a name /etc/hosts gives a loopback
// address that one); empty for a host that is no loopback. Names are never
// asked of the network: a download checks the address it connected to
// besides (`LoopbackGuard::MayUseConnection`).
std::vector<std::string> LoopbackAddressesOf(const std::string& host);

// The addresses a hosts file (its text) gives the lower-case `name`.
std::vector<std::string> HostsFileAddressesOf(std::string_view hostsText, const std::string& name);

inline bool IsLoopbackHost(const std::string& host) {
    return !LoopbackAddressesOf(host).empty();
}

enum class PortHolder {
    kNotLoopback,  // not ours to judge
    kNobody,       // nothing listens
    kTrusted,      // every listener is root's or the user's
    kForeign,      // another user's listener would take the connection
};

struct PortVerdict {
    PortHolder holder = PortHolder::kNobody;
    unsigned foreignUid = 0;  // for kForeign
};

PortVerdict JudgePort(ListenerOwners& owners, const std::string& host, int port, unsigned ownUid);

// What the user is told when another user's program holds a port: who holds
// it, and that the package's service is the way out.
struct ForeignListener {
    std::string address;  // "127.0.0.1:18170"
    unsigned uid = 0;
    std::string userName;  // empty when the system knows no name
};
std::string ForeignListenerMessage(const ForeignListener& holder);

// The system's name of `uid`, empty when it has none.
std::string UserNameOf(unsigned uid);

}  // namespace pricelet
