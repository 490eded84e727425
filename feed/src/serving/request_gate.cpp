/*
 * Decides from a request's head alone whether to refuse it, and with which status. Body framing is
 * checked first, for every path. The fault control path then gets its own rules while it is open,
 * and every other path gets the GET/HEAD, no-body rules.
 */
#include "serving/request_gate.h"

#include <charconv>
#include <cstdint>
#include <cstring>

#include "text/loopback_address.h"

namespace pricelet::feed {
namespace {

// Declared length of the body: nothing when unreadable or stated twice.
std::optional<std::uint64_t> DeclaredLength(const httplib::Headers& headers) {
    const auto [first, last] = headers.equal_range("Content-Length");
    if (first == last) {
        return 0;
    }
    // Two Content-Length headers are refused even when they agree.
    if (std::next(first) != last) {
        return std::nullopt;
    }
    const std::string& text = first->second;
    std::uint64_t length = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), length);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return length;
}

// Compares without stopping at the first difference, so that the time an
// answer takes tells nothing about how much of a guess was right.
bool SameSecret(const std::string& given, const std::string& expected) {
    // With no token set, no header can match.
    if (expected.empty()) {
        return false;
    }
    // A length mismatch presets a difference. The loop runs over `given` with indices wrapped into
    // `expected`, so it never reads past either string. "Bearer ab" against "Bearer abc" fails on
    // length alone.
    unsigned char difference = given.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < given.size(); ++i) {
        difference |= static_cast<unsigned char>(given[i] ^ expected[i % expected.size()]);
    }
    return difference == 0;
}

std::string HeaderOrEmpty(const httplib::Headers& headers, const char* name) {
    const auto found = headers.find(name);
    return found == headers.end() ? std::string() : found->second;
}

}  // namespace

std::optional<Refusal> RefuseRequest(const std::string& method, const std::string& path,
                                     const std::string& remoteAddress,
                                     const httplib::Headers& headers,
                                     const ControlAccess& control) {
    // Checked for every path first: a chunked body has no declared length for the limits below to
    // hold to.
    if (headers.find("Transfer-Encoding") != headers.end()) {
        return Refusal{413, "this server takes no body sent with a Transfer-Encoding", ""};
    }
    const auto length = DeclaredLength(headers);
    if (!length) {
        return Refusal{400, "the Content-Length is unreadable or given twice", ""};
    }
    // While control is closed, the control path falls through to the ordinary rules below.
    if (control.open && path == control.path) {
        if (!IsLoopbackAddress(remoteAddress)) {
            return Refusal{403, "fault control answers loopback clients only", ""};
        }
        if (headers.find("Origin") != headers.end()) {
            return Refusal{403, "fault control answers no web page", ""};
        }
        if (HeaderOrEmpty(headers, "Host") != control.host) {
            return Refusal{403, "fault control answers requests for " + control.host + " only", ""};
        }
        // The token is checked before the method, so a client without it gets 401 whatever method
        // it sent.
        if (!SameSecret(HeaderOrEmpty(headers, "Authorization"), "Bearer " + control.token)) {
            return Refusal{401, "fault control needs the token the feed printed at start", ""};
        }
        if (method != "GET" && method != "HEAD" && method != "PUT" && method != "POST" &&
            method != "DELETE") {
            return Refusal{405, "fault control takes GET, PUT, POST and DELETE",
                           "GET, HEAD, PUT, POST, DELETE"};
        }
        if (*length > control.longestBody) {
            return Refusal{
                413, "a fault plan is at most " + std::to_string(control.longestBody) + " bytes",
                ""};
        }
        return std::nullopt;
    }
    if (method != "GET" && method != "HEAD") {
        return Refusal{405, "this server answers GET and HEAD only", "GET, HEAD"};
    }
    if (*length > 0) {
        return Refusal{413, "this server takes no request body", ""};
    }
    return std::nullopt;
}

}  // namespace pricelet::feed
