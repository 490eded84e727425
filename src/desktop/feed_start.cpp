#include "desktop/feed_start.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>

namespace pricelet {

HostPort HostPortOf(const std::string& base) {
    std::string rest = base;
    if (const auto scheme = rest.find("://"); scheme != std::string::npos) {
        rest = rest.substr(scheme + 3);
    }
    rest = rest.substr(0, rest.find('/'));
    HostPort out;
    std::string portText;
    if (rest.starts_with("[")) {
        const auto close = rest.find(']');
        if (close == std::string::npos) {
            return {};
        }
        out.host = rest.substr(1, close - 1);
        if (close + 1 < rest.size() && rest[close + 1] == ':') {
            portText = rest.substr(close + 2);
        }
    } else if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        out.host = rest.substr(0, colon);
        portText = rest.substr(colon + 1);
    } else {
        out.host = rest;
    }
    out.port = 80;
    if (!portText.empty()) {
        const auto result =
            std::from_chars(portText.data(), portText.data() + portText.size(), out.port);
        if (result.ec != std::errc() || result.ptr != portText.data() + portText.size() ||
            out.port <= 0 || out.port > 65535) {
            return {};
        }
    }
    return out.host.empty() ? HostPort{} : out;
}

bool IsLoopbackHost(const std::string& host) {
    return host == "localhost" || host == "::1" ||
           (host.starts_with("127.") && host.find_first_not_of("0123456789.") == std::string::npos);
}

bool TcpPortProbe::Answers(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return false;
    }
    bool answered = false;
    for (addrinfo* at = found; at != nullptr && !answered; at = at->ai_next) {
        const int sock =
            socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, at->ai_protocol);
        if (sock < 0) {
            continue;
        }
        if (connect(sock, at->ai_addr, at->ai_addrlen) == 0) {
            answered = true;
        } else if (errno == EINPROGRESS) {
            pollfd wait{sock, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            answered = poll(&wait, 1, static_cast<int>(timeout_.count())) == 1 &&
                       getsockopt(sock, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        close(sock);
    }
    freeaddrinfo(found);
    return answered;
}

FeedStarter::FeedStarter(PortProbe& probe, ProcessLauncher& launcher, ExecutableCheck executable,
                         Sleep sleep)
    : probe_(probe),
      launcher_(launcher),
      executable_(std::move(executable)),
      sleep_(std::move(sleep)) {}

std::vector<std::string> FeedStarter::Candidates(const std::string& programPath,
                                                 const std::string& buildFeed,
                                                 const std::string& searchPath) {
    constexpr const char* kName = "pricelet-feed";
    std::vector<std::string> out;
    if (!programPath.empty()) {
        out.push_back((std::filesystem::path(programPath).parent_path() / kName).string());
    }
    if (!buildFeed.empty()) {
        out.push_back(buildFeed);
    }
    std::size_t from = 0;
    while (from <= searchPath.size()) {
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
    return {program, "--source", "auto", "--quiet"};
}

FeedStartResult FeedStarter::StartIfNoneAnswers(const Endpoints& endpoints,
                                                const std::string& programPath,
                                                const std::string& buildFeed,
                                                const std::string& searchPath,
                                                std::chrono::milliseconds patience) {
    using Kind = FeedStartResult::Kind;
    const HostPort vendor = HostPortOf(endpoints.vendorBase);
    if (vendor.port == 0 || !IsLoopbackHost(vendor.host)) {
        return {Kind::kNotLoopback, {}};
    }
    if (probe_.Answers(vendor.host, vendor.port)) {
        return {Kind::kAnswering, {}};
    }
    std::string program;
    for (const std::string& candidate : Candidates(programPath, buildFeed, searchPath)) {
        if (executable_(candidate)) {
            program = candidate;
            break;
        }
    }
    if (program.empty()) {
        return {Kind::kNoProgram, {}};
    }
    if (!launcher_.StartDetached(FeedArguments(program))) {
        return {Kind::kStartFailed, program};
    }
    constexpr std::chrono::milliseconds kStep(100);
    for (std::chrono::milliseconds waited(0); waited < patience; waited += kStep) {
        if (probe_.Answers(vendor.host, vendor.port)) {
            return {Kind::kStarted, program};
        }
        sleep_(kStep);
    }
    return {Kind::kStartedSilent, program};
}

}  // namespace pricelet
