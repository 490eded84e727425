/*
 * Formats one escaped line per request and writes lines to a stream shared by every worker thread.
 */
#include "serving/request_log.h"

namespace pricelet::feed {

namespace {

// Control characters, blanks and the backslash as \xNN: one field, one line.
void AppendEscaped(std::string& line, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // A space would split a field and a backslash could pass for an escape, so both are
        // escaped along with the controls: "a b" becomes "a\x20b".
        if (byte < 0x20 || byte == 0x7F || c == ' ' || c == '\\') {
            static constexpr char kHex[] = "0123456789abcdef";
            line += "\\x";
            line += kHex[byte >> 4];
            line += kHex[byte & 0xF];
        } else {
            line += c;
        }
    }
}

}  // namespace

std::string RequestLogLine(std::string_view role, std::string_view method, std::string_view path,
                           int status, std::size_t bytes, std::int64_t micros) {
    std::string line(role);
    line += ' ';
    AppendEscaped(line, method);
    line += ' ';
    AppendEscaped(line, path);
    line += ' ' + std::to_string(status) + ' ' + std::to_string(bytes) + ' ' +
            std::to_string(micros) + "us\n";
    return line;
}

void RequestLog::Write(const std::string& line) {
    if (!enabled) {
        return;
    }
    // The lock keeps lines from concurrent workers whole, and each line is flushed as soon as it
    // is written.
    std::lock_guard lock(mutex);
    std::fwrite(line.data(), 1, line.size(), out);
    std::fflush(out);
}

}  // namespace pricelet::feed
