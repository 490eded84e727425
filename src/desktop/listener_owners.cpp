#include "desktop/listener_owners.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

namespace pricelet {

namespace {

// An address as sixteen bytes; IPv4 as its IPv4-mapped IPv6 form.
using Address = std::array<unsigned char, 16>;

constexpr std::string_view kListenState = "0A";

std::optional<Address> NumericAddress(const std::string& text) {
    Address out{};
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        out[10] = out[11] = 0xff;
        std::memcpy(out.data() + 12, &v4, 4);
        return out;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
        std::memcpy(out.data(), &v6, 16);
        return out;
    }
    return std::nullopt;
}

bool IsMappedV4(const Address& a) {
    static constexpr Address kPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::equal(a.begin(), a.begin() + 12, kPrefix.begin());
}

template <typename Number>
bool ParseHex(std::string_view text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// The kernel writes each 32-bit word of an address as it lies in memory,
// read as a number of this machine ("%08X"): copying the number back to
// memory gives the address's bytes again, on either byte order.
std::optional<Address> TableAddress(std::string_view hex, bool& v4) {
    Address out{};
    v4 = hex.size() == 8;
    if (!v4 && hex.size() != 32) {
        return std::nullopt;
    }
    const std::size_t words = hex.size() / 8;
    for (std::size_t i = 0; i < words; ++i) {
        std::uint32_t word = 0;
        if (!ParseHex(hex.substr(i * 8, 8), word)) {
            return std::nullopt;
        }
        std::memcpy(out.data() + (v4 ? 12 : i * 4), &word, 4);
    }
    if (v4) {
        out[10] = out[11] = 0xff;
    }
    return out;
}

// Whether a socket bound to `bound` takes connections to `wanted`: the same
// address, or a wildcard of the family. An IPv6 wildcard may take IPv4 too
// (unless the socket is IPv6 only, which the table does not say).
bool Takes(const Address& bound, bool boundV4, const Address& wanted) {
    if (bound == wanted) {
        return true;
    }
    if (boundV4) {
        return IsMappedV4(wanted) &&
               std::all_of(bound.begin() + 12, bound.end(), [](unsigned char b) { return b == 0; });
    }
    return std::all_of(bound.begin(), bound.end(), [](unsigned char b) { return b == 0; });
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (true) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) {
            return out;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        out.push_back(line.substr(at, end - at));
        at = end;
    }
}

// The kernel's state number of a listening TCP socket.
constexpr unsigned kTcpListen = 10;

// Asks the kernel's socket diagnostics for the TCP sockets of `family` that
// listen on `port`, and adds the owners of those that take a connection to
// `wanted`. Only the listeners are looked at (the tables of /proc walk every
// connection of the machine), so the answer costs little at every download.
// False when the kernel did not answer.
bool AddSockDiagOwners(int family, int port, const Address& wanted, std::vector<unsigned>& owners) {
    const int channel = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (channel < 0) {
        return false;
    }
    // The kernel answers at once; a bound keeps a broken one from holding a download.
    const timeval limit{1, 0};
    setsockopt(channel, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = static_cast<std::uint8_t>(family);
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = 1u << kTcpListen;
    ask.request.id.idiag_sport = htons(static_cast<std::uint16_t>(port));
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(channel, &ask, sizeof ask, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof ask)) {
        close(channel);
        return false;
    }
    alignas(nlmsghdr) char buffer[16384];
    bool done = false;
    bool answered = true;
    while (!done && answered) {
        ssize_t length = recv(channel, buffer, sizeof buffer, 0);
        if (length <= 0) {
            answered = false;
            break;
        }
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer);
             NLMSG_OK(message, static_cast<unsigned>(length));
             message = NLMSG_NEXT(message, length)) {
            if (message->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            if (message->nlmsg_type == NLMSG_ERROR ||
                message->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) {
                answered = false;
                break;
            }
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(message));
            if (ntohs(socket->id.idiag_sport) != port) {
                continue;
            }
            Address bound{};
            const bool v4 = socket->idiag_family == AF_INET;
            if (v4) {
                bound[10] = bound[11] = 0xff;
                std::memcpy(bound.data() + 12, socket->id.idiag_src, 4);
            } else {
                std::memcpy(bound.data(), socket->id.idiag_src, 16);
            }
            if (Takes(bound, v4, wanted)) {
                owners.push_back(socket->idiag_uid);
            }
        }
    }
    close(channel);
    return done && answered;
}

std::string WholeText(const char* path) {
    // The kernel's tables have no size to read ahead of time: read to the end.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::vector<unsigned> ListenerOwnersIn(std::string_view table, const std::string& address,
                                       int port) {
    std::vector<unsigned> owners;
    const std::optional<Address> wanted = NumericAddress(address);
    if (!wanted) {
        return owners;
    }
    // "sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode ..."
    constexpr std::size_t kLocal = 1, kState = 3, kUid = 7;
    std::size_t from = 0;
    while (from < table.size()) {
        const std::size_t end = std::min(table.find('\n', from), table.size());
        const auto fields = Fields(table.substr(from, end - from));
        from = end + 1;
        if (fields.size() <= kUid || fields[kState] != kListenState) {
            continue;
        }
        const std::string_view local = fields[kLocal];
        const std::size_t colon = local.find(':');
        unsigned localPort = 0;
        unsigned uid = 0;
        bool v4 = false;
        if (colon == std::string_view::npos || !ParseHex(local.substr(colon + 1), localPort) ||
            localPort != static_cast<unsigned>(port)) {
            continue;
        }
        const auto bound = TableAddress(local.substr(0, colon), v4);
        const std::string_view uidText = fields[kUid];
        const auto parsed = std::from_chars(uidText.data(), uidText.data() + uidText.size(), uid);
        if (!bound || parsed.ec != std::errc() || !Takes(*bound, v4, *wanted)) {
            continue;
        }
        owners.push_back(uid);
    }
    return owners;
}

std::optional<std::vector<unsigned>> SockDiagListenerOwners(const std::string& address, int port) {
    const std::optional<Address> wanted = NumericAddress(address);
    if (!wanted) {
        return std::vector<unsigned>{};
    }
    std::vector<unsigned> owners;
    if (!AddSockDiagOwners(AF_INET, port, *wanted, owners) ||
        !AddSockDiagOwners(AF_INET6, port, *wanted, owners)) {
        return std::nullopt;
    }
    return owners;
}

std::vector<unsigned> ProcNetListenerOwners(const std::string& address, int port) {
    std::vector<unsigned> owners = ListenerOwnersIn(WholeText("/proc/net/tcp"), address, port);
    const std::vector<unsigned> v6 = ListenerOwnersIn(WholeText("/proc/net/tcp6"), address, port);
    owners.insert(owners.end(), v6.begin(), v6.end());
    return owners;
}

std::vector<unsigned> KernelListenerOwners::OwnersOf(const std::string& address, int port) {
    if (auto owners = SockDiagListenerOwners(address, port)) {
        return std::move(*owners);
    }
    return ProcNetListenerOwners(address, port);
}

}  // namespace pricelet
