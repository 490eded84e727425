#pragma once

#include <httplib.h>

#include <cstddef>
#include <optional>
#include <string>

namespace pricelet::feed {

// Who may use the fault control path, when it is switched on at all.
struct ControlAccess {
    bool open = false;
    std::string path;
    std::string host;   // the Host header the bound address makes, "127.0.0.1:18170"
    std::string token;  // made at start; sent as "Authorization: Bearer <token>"
    std::size_t longestBody = 64 * 1024;
};

struct Refusal {
    int status = 0;
    std::string reason;
    std::string allow;  // the methods that path takes, for a 405
};

// What the feed refuses from a request's head alone, before any body is read.
// Everything it serves is read with GET or HEAD and without a body; only the
// fault control path, while it is switched on, takes a plan in a body of a
// stated length, and only from a loopback client that is no web page, asks
// for the bound address by name and knows the token.
std::optional<Refusal> RefuseRequest(const std::string& method, const std::string& path,
                                     const std::string& remoteAddress,
                                     const httplib::Headers& headers, const ControlAccess& control);

}  // namespace pricelet::feed
