#include "desktop/loopback_guard.h"

#include <charconv>
#include <optional>

#include "market/parsed_url.h"

namespace pricelet {

namespace {

struct Destination {
    std::string host;
    int port = 0;
};

// Host and port as libcurl reads the address; none for one without a host
// (data:, the program's own scheme), which reaches no port.
std::optional<Destination> DestinationOf(const std::string& url) {
    const auto parsed = ParsedUrl::Parse(url, CURLU_NON_SUPPORT_SCHEME);
    if (!parsed) {
        return std::nullopt;
    }
    const auto host = parsed->Part(CURLUPART_HOST);
    const auto port = parsed->Part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    Destination out;
    if (!host || host->empty() || !port ||
        std::from_chars(port->data(), port->data() + port->size(), out.port).ec != std::errc()) {
        return std::nullopt;
    }
    out.host = *host;
    return out;
}

}  // namespace

LoopbackGuard::LoopbackGuard(ListenerOwners& owners, unsigned ownUid, Tell tell,
                             StartFeed startFeed)
    : owners(owners), ownUid(ownUid), tell(std::move(tell)), startFeed(std::move(startFeed)) {}

bool LoopbackGuard::MayConnect(const std::string& url) {
    const auto to = DestinationOf(url);
    if (!to) {
        // Nothing libcurl or the web engine would connect with; a download
        // of it fails on its own.
        return true;
    }
    PortVerdict verdict = JudgePort(owners, to->host, to->port, ownUid);
    if (verdict.holder == PortHolder::kNobody && startFeed && startFeed(to->host, to->port)) {
        verdict = JudgePort(owners, to->host, to->port, ownUid);
    }
    switch (verdict.holder) {
        case PortHolder::kNotLoopback:
        case PortHolder::kTrusted:
            return true;
        case PortHolder::kNobody:
            // Refused by the system, as an unreachable server is: the web
            // view shows its own page for that. Another user could take the
            // port only in the instant before the connection, and one who
            // wanted it would have held it already when it was asked about.
            return true;
        case PortHolder::kForeign:
            break;
    }
    // libcurl gives an IPv6 host in its brackets, as an address is written.
    const std::string address = to->host + ":" + std::to_string(to->port);
    TellOnce(to->port, {address, verdict.foreignUid, UserNameOf(verdict.foreignUid)});
    return false;
}

bool LoopbackGuard::MayUseConnection(const std::string& address, int port) {
    const PortVerdict verdict = JudgePort(owners, address, port, ownUid);
    if (verdict.holder != PortHolder::kForeign) {
        return true;
    }
    const std::string written =
        address.find(':') == std::string::npos ? address : "[" + address + "]";
    TellOnce(port, {written + ":" + std::to_string(port), verdict.foreignUid,
                    UserNameOf(verdict.foreignUid)});
    return false;
}

void LoopbackGuard::TellOnce(int port, const ForeignListener& holder) {
    if (told.emplace(port, holder.uid).second && tell) {
        tell(holder);
    }
}

FetchResult GuardedHttpClient::Fetch(const std::string& url, long timeLimitMs) {
    if (!guard.MayConnect(url)) {
        return {{}, FetchOutcome::kUnreachable};
    }
    return inner.Fetch(url, timeLimitMs);
}

FetchedPage GuardedHttpClient::FetchPage(const std::string& url, long timeLimitMs) {
    if (!guard.MayConnect(url)) {
        FetchedPage refused;
        refused.url = url;
        refused.outcome = FetchOutcome::kUnreachable;
        return refused;
    }
    return inner.FetchPage(url, timeLimitMs);
}

}  // namespace pricelet
