#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

namespace pricelet::feed {

// One line per request: service, method, path, status, bytes, microseconds.
// Control characters in the path are written as \xNN so that a request can
// never forge a line of its own.
std::string RequestLogLine(std::string_view role, std::string_view method, std::string_view path,
                           int status, std::size_t bytes, std::int64_t micros);

class RequestLog {
  public:
    RequestLog(std::FILE* out, bool enabled) : out_(out), enabled_(enabled) {}
    void Write(const std::string& line);
    bool Enabled() const { return enabled_; }

  private:
    std::mutex mutex_;
    std::FILE* out_;
    bool enabled_;
};

}  // namespace pricelet::feed
