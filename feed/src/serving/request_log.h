#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace pricelet::feed {

// One line per request: service, method, path, status, bytes, microseconds.
// Control characters, blanks and backslashes in the method and the path are
// written as \xNN, so that a request can neither forge a line of its own nor
// send escape sequences to the terminal that shows the log. A method is what
// the request line began with, whether it is a method or not.
std::string RequestLogLine(std::string_view role, std::string_view method, std::string_view path,
                           int status, std::size_t bytes, std::int64_t micros);

class RequestLog {
  public:
    RequestLog(std::FILE* out, bool enabled) : out(out), enabled(enabled) {}
    void Write(const std::string& line);
    bool Enabled() const { return enabled; }

  private:
    std::mutex mutex;
    std::FILE* out;
    bool enabled;
};

}  // namespace pricelet::feed
