#include "desktop/port_trust.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/text.h"
#include "common/whole_file.h"

namespace pricelet {

namespace {

// A connection to the unspecified address reaches this machine's loopback.
std::string LoopbackForm(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const in_addr v4 = reinterpret_cast<const sockaddr_in*>(address)->sin_addr;
        const std::uint32_t host = ntohl(v4.s_addr);
        if (host == INADDR_ANY) {
            return "127.0.0.1";
        }
        if ((host >> 24) != 127 || inet_ntop(AF_INET, &v4, text, sizeof text) == nullptr) {
            return {};
        }
        return text;
    }
    if (address->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        // Both the unspecified address and ::1 are written as "::1".
        if (IN6_IS_ADDR_UNSPECIFIED(&v6) || IN6_IS_ADDR_LOOPBACK(&v6)) {
            return "::1";
        }
        if (IN6_IS_ADDR_V4MAPPED(&v6) &&
            (v6.s6_addr[12] == 127 || (v6.s6_addr[12] == 0 && v6.s6_addr[13] == 0 &&
                                       v6.s6_addr[14] == 0 && v6.s6_addr[15] == 0))) {
            sockaddr_in v4{};
            v4.sin_family = AF_INET;
            std::memcpy(&v4.sin_addr, v6.s6_addr + 12, 4);
            return LoopbackForm(reinterpret_cast<const sockaddr*>(&v4));
        }
    }
    return {};
}

constexpr const char* kHostsFile = "/etc/hosts";

// True for any host the resolver reads as a number, loopback or not; it keeps such a host out of
// the hosts file lookup.
bool IsNumericHost(const std::string& name) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) {
        return false;
    }
    freeaddrinfo(found);
    return true;
}

// The loopback addresses a numeric host stands for; none for a name.
std::vector<std::string> NumericLoopbackForms(const std::string& name) {
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // AI_NUMERICHOST keeps getaddrinfo from any lookup, so a name fails here and gives an empty
    // list; each returned address that has a loopback form is kept.
    if (name.empty() || getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0) {
        return {};
    }
    std::vector<std::string> out;
    for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
        if (std::string text = LoopbackForm(at->ai_addr); !text.empty()) {
            out.push_back(std::move(text));
        }
    }
    freeaddrinfo(found);
    return out;
}

}  // namespace

std::vector<std::string> LoopbackAddressesOf(const std::string& host) {
    std::string name = host;
    // "[::1]" becomes "::1", so a host as written in a URL reads as a number.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
    }
    // "localhost." is "localhost" to the resolver and the web engine alike.
    if (name.size() >= 2 && name.back() == '.' && name[name.size() - 2] != '.') {
        name.pop_back();
    }
    const std::string lower = ToLowerAscii(name);
    // Compared in lower case, so "LocalHost" and "app.localhost" both give the two addresses
    // without a lookup.
    if (lower == "localhost" || lower.ends_with(".localhost")) {
        return {"127.0.0.1", "::1"};
    }
    // Numbers in every form the resolver reads ("127.1" too); a name only as
    // the hosts file gives it (an alias of 127.0.0.1 there is loopback), never
    // asked of the network.
    std::vector<std::string> out = NumericLoopbackForms(name);
    if (out.empty() && !name.empty() && !IsNumericHost(name)) {
        std::string hosts;
        if (ReadWholeFile(kHostsFile, hosts) == FileRead::kRead) {
            // Each address the file gives is checked again, so an alias of a non-loopback address
            // adds nothing.
            for (const std::string& address : HostsFileAddressesOf(hosts, lower)) {
                for (std::string& text : NumericLoopbackForms(address)) {
                    out.push_back(std::move(text));
                }
            }
        }
    }
    return out;
}

std::vector<std::string> HostsFileAddressesOf(std::string_view hostsText, const std::string& name) {
    std::vector<std::string> out;
    std::size_t from = 0;
    while (from < hostsText.size()) {
        const std::size_t end = std::min(hostsText.find('\n', from), hostsText.size());
        std::string_view line = hostsText.substr(from, end - from);
        from = end + 1;
        // Text after '#' is dropped, and '\r' counts as a separator, so lines ending in CRLF split
        // the same way.
        line = line.substr(0, std::min(line.find('#'), line.size()));
        std::vector<std::string> fields;
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t start = line.find_first_not_of(" \t\r", at);
            if (start == std::string_view::npos) {
                break;
            }
            const std::size_t stop = std::min(line.find_first_of(" \t\r", start), line.size());
            fields.emplace_back(line.substr(start, stop - start));
            at = stop;
        }
        // Field 0 is the address and the rest are aliases, with one trailing dot dropped; a line
        // adds its address once, and matches on several lines each add one.
        for (std::size_t i = 1; i < fields.size(); ++i) {
            std::string alias = ToLowerAscii(fields[i]);
            if (alias.size() >= 2 && alias.back() == '.') {
                alias.pop_back();
            }
            if (alias == name) {
                out.push_back(fields[0]);
                break;
            }
        }
    }
    return out;
}

PortVerdict JudgePort(ListenerOwners& owners, const std::string& host, int port, unsigned ownUid) {
    const std::vector<std::string> addresses = LoopbackAddressesOf(host);
    if (addresses.empty()) {
        return {PortHolder::kNotLoopback, 0};
    }
    // Starts as kNobody and becomes kTrusted on any root or own listener; the first other uid
    // returns kForeign at once. With ownUid 1000, owners {1000, 0} give kTrusted and {0, 1001}
    // give kForeign with 1001.
    PortVerdict verdict{PortHolder::kNobody, 0};
    for (const std::string& address : addresses) {
        for (const unsigned uid : owners.OwnersOf(address, port)) {
            if (uid != 0 && uid != ownUid) {
                return {PortHolder::kForeign, uid};
            }
            verdict.holder = PortHolder::kTrusted;
        }
    }
    return verdict;
}

std::string ForeignListenerMessage(const ForeignListener& holder) {
    // The user's name goes into the message only when the system knows it; otherwise just the uid
    // is shown.
    const std::string who =
        holder.userName.empty()
            ? "別のユーザー（UID " + std::to_string(holder.uid) + "）"
            : "別のユーザー「" + holder.userName + "」（UID " + std::to_string(holder.uid) + "）";
    return holder.address + " で待ち受けているのは、" + who +
           "のプログラムです。Priceletはこのポートと通信しません。\n"
           "Priceletのパッケージをインストールしてください。パッケージのpricelet-feedサービスが"
           "このポートをシステムとして受け持ちます。そのプログラムを止めてからPriceletを起動し直す"
           "こともできます。";
}

std::string UserNameOf(unsigned uid) {
    // When sysconf gives no positive size, a 16384-byte buffer is used; any lookup error or
    // missing entry gives an empty name.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_name == nullptr) {
        return {};
    }
    return found->pw_name;
}

}  // namespace pricelet
