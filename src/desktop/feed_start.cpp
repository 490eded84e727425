/*
 * Decides whether to start the feed server and starts it. StartIfNoneAnswers parses the vendor
 * base with HostPortOf and asks JudgePort who holds that port; only when nobody does does it pass
 * Candidates through the injected check, start the first accepted file detached with
 * FeedArguments, and poll Listens through the injected sleep until patience runs out.
 * IsFeedAddress tells callers whether an address is one of the feed's own loopback servers. The
 * owners, launcher, check and sleep are all given at construction, so tests can replace processes
 * and waiting.
 */
#include "desktop/feed_start.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

#include "desktop/port_trust.h"
#include "market/parsed_url.h"

namespace pricelet {

HostPort HostPortOf(const std::string& base) {
    // As libcurl, which fetches from the base, reads it.
    const auto parsed = ParsedUrl::Parse(base);
    if (!parsed) {
        return {};
    }
    std::optional<std::string> host = parsed->Part(CURLUPART_HOST);
    const std::optional<std::string> port = parsed->Part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!host || host->empty() || !port) {
        return {};
    }
    // An IPv6 host comes back bracketed; "[::1]" becomes "::1" for the loopback check.
    if (host->starts_with('[') && host->ends_with(']')) {
        *host = host->substr(1, host->size() - 2);
    }
    HostPort out{*host, 0};
    const auto result = std::from_chars(port->data(), port->data() + port->size(), out.port);
    // A port without leading digits or outside 1..65535 gives the empty HostPort, whose port is 0.
    if (result.ec != std::errc() || out.port <= 0 || out.port > 65535) {
        return {};
    }
    return out;
}

bool IsFeedAddress(const Endpoints& endpoints, const std::string& host, int port) {
    // A non-positive port or a host off loopback is answered before any base is parsed.
    if (port <= 0 || !IsLoopbackHost(host)) {
        return false;
    }
    // The ticker hosts carry no scheme, so the ticker scheme is put before them to parse them as
    // bases.
    const std::string tickerBase = endpoints.tickerScheme + "://";
    for (const std::string& base :
         {endpoints.vendorBase, endpoints.newsBase, tickerBase + endpoints.mtGoxHost,
          tickerBase + endpoints.btcChinaHost, tickerBase + endpoints.coinDeskHost}) {
        const HostPort server = HostPortOf(base);
        // A base that does not parse has port 0, which never equals the positive port checked
        // here.
        if (server.port == port && IsLoopbackHost(server.host)) {
            return true;
        }
    }
    return false;
}

FeedStarter::FeedStarter(ListenerOwners& owners, unsigned ownUid, ProcessLauncher& launcher,
                         ProgramCheck check, Sleep sleep)
    : owners(owners),
      ownUid(ownUid),
      launcher(launcher),
      check(std::move(check)),
      sleep(std::move(sleep)) {}

bool FeedStarter::Listens(const HostPort& at) {
    // Only a trusted holder counts; a foreign holder and no holder both answer false.
    return JudgePort(owners, at.host, at.port, ownUid).holder == PortHolder::kTrusted;
}

std::vector<std::string> FeedStarter::Candidates(const std::string& programPath,
                                                 const std::string& buildFeed,
                                                 const std::string& searchPath) {
    constexpr const char* kName = "pricelet-feed";
    std::vector<std::string> out;
    if (!programPath.empty()) {
        out.push_back((std::filesystem::path(programPath).parent_path() / kName).string());
    }
    // A build's feed belongs to that build: a copy of the program elsewhere
    // (installed for login, or by another user) must not run whatever lies
    // at the path this build was made in.
    const std::filesystem::path buildRoot =
        std::filesystem::path(buildFeed).parent_path().parent_path();
    const std::filesystem::path program(programPath);
    // has_relative_path rules out an empty root and "/" alone; otherwise every component of the
    // build root must lead the program's path.
    const bool inBuild =
        buildRoot.has_relative_path() &&
        std::mismatch(buildRoot.begin(), buildRoot.end(), program.begin(), program.end()).first ==
            buildRoot.end();
    if (!buildFeed.empty() && inBuild) {
        out.push_back(buildFeed);
    }
    std::size_t from = 0;
    while (from <= searchPath.size()) {
        // A missing colon counts as the end, and `from <= size` lets a trailing colon yield a last
        // empty entry: "/usr/bin::/bin" gives "/usr/bin", "" and "/bin".
        const std::size_t colon = std::min(searchPath.find(':', from), searchPath.size());
        const std::string folder = searchPath.substr(from, colon - from);
        // An empty entry or a relative one names the current folder, which
        // is no place to start a server from.
        if (folder.starts_with("/")) {
            out.push_back((std::filesystem::path(folder) / kName).string());
        }
        from = colon + 1;
    }
    return out;
}

std::vector<std::string> FeedStarter::FeedArguments(const std::string& program) {
    // The idle limit goes as a count of seconds, "600".
    return {program,   "--source",         "auto",
            "--quiet", "--exit-when-idle", std::to_string(kFeedIdleExit.count())};
}

FeedStartResult FeedStarter::StartIfNoneAnswers(const Endpoints& endpoints,
                                                const std::string& programPath,
                                                const std::string& buildFeed,
                                                const std::string& searchPath,
                                                std::chrono::milliseconds patience, int askedPort) {
    using Kind = FeedStartResult::Kind;
    const HostPort vendor = HostPortOf(endpoints.vendorBase);
    // Port 0 here means the vendor base did not parse.
    if (vendor.port == 0 || !IsLoopbackHost(vendor.host)) {
        return {Kind::kNotLoopback, {}};
    }
    const PortVerdict holder = JudgePort(owners, vendor.host, vendor.port, ownUid);
    if (holder.holder == PortHolder::kForeign) {
        return {Kind::kForeign, {}, holder.foreignUid};
    }
    if (holder.holder == PortHolder::kTrusted) {
        return {Kind::kAnswering, {}};
    }
    std::string program;
    for (const std::string& candidate : Candidates(programPath, buildFeed, searchPath)) {
        // What runs is the file the check returns, which need not be the candidate string itself.
        if (const auto file = check(candidate)) {
            program = *file;
            break;
        }
    }
    if (program.empty()) {
        return {Kind::kNoProgram, {}};
    }
    if (!launcher.StartDetached(FeedArguments(program))) {
        return {Kind::kStartFailed, program};
    }
    constexpr std::chrono::milliseconds kStep(100);
    // Waiting is counted in 100 ms steps rather than by a clock; a patience of zero skips the loop
    // and gives kStartedSilent.
    for (std::chrono::milliseconds waited(0); waited < patience; waited += kStep) {
        // The feed takes its ports one after another: the request's own
        // port may follow the vendor's by a moment.
        if (Listens(vendor) &&
            (askedPort == 0 || askedPort == vendor.port || Listens({vendor.host, askedPort}))) {
            return {Kind::kStarted, program};
        }
        sleep(kStep);
    }
    return {Kind::kStartedSilent, program};
}

}  // namespace pricelet
