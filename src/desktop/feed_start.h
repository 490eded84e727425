// Finding a feed when none answers. The package's feed is a system service
// that always answers on loopback; a build run from its folder, or its copy
// started at login, has nothing there until the feed of that build runs. The
// program then starts that feed itself, detached, as the user's own process,
// with live prices when an exchange answers and simulated ones (said so on
// every market page) when none does.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "desktop/process_launcher.h"
#include "market/endpoints.h"

namespace pricelet {

// Whether something accepts a TCP connection at host:port, asked briefly.
class PortProbe {
  public:
    virtual ~PortProbe() = default;
    virtual bool Answers(const std::string& host, int port) = 0;
};

// A connection attempt that gives up after `timeout`.
class TcpPortProbe final : public PortProbe {
  public:
    explicit TcpPortProbe(std::chrono::milliseconds timeout) : timeout_(timeout) {}
    bool Answers(const std::string& host, int port) override;

  private:
    std::chrono::milliseconds timeout_;
};

struct FeedStartResult {
    enum class Kind {
        kNotLoopback,    // the build reads servers elsewhere: not ours to start
        kAnswering,      // a feed (the service, or one started before) answers
        kStarted,        // started `program`, and it answers now
        kStartedSilent,  // started `program`, but it did not answer in time
        kNoProgram,      // no pricelet-feed beside the program, in its build or on PATH
        kStartFailed,    // `program` could not be started
    };
    Kind kind = Kind::kNoProgram;
    std::string program;
};

class FeedStarter {
  public:
    using ExecutableCheck = std::function<bool(const std::string& path)>;
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    FeedStarter(PortProbe& probe, ProcessLauncher& launcher, ExecutableCheck executable,
                Sleep sleep);

    // `programPath`: this program's own file; `buildFeed`: the feed of the
    // build it came from; `searchPath`: $PATH. Waits up to `patience` for a
    // started feed to answer.
    FeedStartResult StartIfNoneAnswers(const Endpoints& endpoints, const std::string& programPath,
                                       const std::string& buildFeed, const std::string& searchPath,
                                       std::chrono::milliseconds patience);

    // The feed programs to try, the first that exists first: beside the
    // program (an installation), the build's, then each folder of $PATH.
    static std::vector<std::string> Candidates(const std::string& programPath,
                                               const std::string& buildFeed,
                                               const std::string& searchPath);

    // The arguments a started feed gets.
    static std::vector<std::string> FeedArguments(const std::string& program);

  private:
    PortProbe& probe_;
    ProcessLauncher& launcher_;
    ExecutableCheck executable_;
    Sleep sleep_;
};

// Host and port of an "http://host:port" base; nothing usable gives port 0.
struct HostPort {
    std::string host;
    int port = 0;
};
HostPort HostPortOf(const std::string& base);

bool IsLoopbackHost(const std::string& host);

}  // namespace pricelet
