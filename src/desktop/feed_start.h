// Finding a feed when none answers. The package's feed is a system service
// that always answers on loopback; a build run from its folder, or a program
// installed beside its feed, has nothing there until that feed runs. The
// program then starts it itself, detached, as the user's own process, with
// live prices when an exchange answers and simulated ones (said so on every
// market page) when none does; it ends by itself once idle.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "desktop/listener_owners.h"
#include "desktop/process_launcher.h"
#include "market/endpoints.h"

namespace pricelet {

// Host and port of an "http://host:port" base; nothing usable gives port 0.
struct HostPort {
    std::string host;
    int port = 0;
};

struct FeedStartResult {
    enum class Kind {
        kNotLoopback,    // the build reads servers elsewhere: not ours to start
        kAnswering,      // a feed (the service, or one started before) answers
        kForeign,        // another user's program holds the vendor port
        kStarted,        // started `program`, and it answers now
        kStartedSilent,  // started `program`, but it did not answer in time
        kNoProgram,      // no pricelet-feed beside the program, in its build or on PATH
        kStartFailed,    // `program` could not be started
    };
    Kind kind = Kind::kNoProgram;
    std::string program;
    unsigned foreignUid = 0;  // for kForeign
};

class FeedStarter {
  public:
    // The file to start for a candidate, when it is one that may be started
    // (TrustedProgramFile); nothing otherwise.
    using ProgramCheck = std::function<std::optional<std::string>(const std::string& path)>;
    using Sleep = std::function<void(std::chrono::milliseconds)>;

    FeedStarter(ListenerOwners& owners, unsigned ownUid, ProcessLauncher& launcher,
                ProgramCheck check, Sleep sleep);

    // `programPath`: this program's own file; `buildFeed`: the feed of the
    // build it came from; `searchPath`: $PATH. Waits up to `patience` for a
    // started feed to answer.
    // `askedPort`, when not 0, is the feed's port a request waits for: a
    // started feed counts as answering once that port listens too.
    FeedStartResult StartIfNoneAnswers(const Endpoints& endpoints, const std::string& programPath,
                                       const std::string& buildFeed, const std::string& searchPath,
                                       std::chrono::milliseconds patience, int askedPort = 0);

    // The feed programs to try, the first that exists first: beside the
    // program (an installation), the build's when the program runs from that
    // build, then each folder of $PATH.
    static std::vector<std::string> Candidates(const std::string& programPath,
                                               const std::string& buildFeed,
                                               const std::string& searchPath);

    // The arguments a started feed gets.
    static std::vector<std::string> FeedArguments(const std::string& program);

    // How long a started feed waits for a request before it ends: the
    // program asks the news server every minute once a market page has
    // loaded, so ten minutes without one means the program is gone (or was
    // never past its agreement page), and the program starts the feed again
    // when it next needs it.
    static constexpr std::chrono::seconds kFeedIdleExit{600};

  private:
    bool Listens(const HostPort& at);

    ListenerOwners& owners;
    unsigned ownUid;
    ProcessLauncher& launcher;
    ProgramCheck check;
    Sleep sleep;
};

HostPort HostPortOf(const std::string& base);

// Whether `host`:`port` is on loopback and one of the feed's own servers: the
// vendor, the news server or a ticker service. A request for any of them finds
// a dead feed, and only for them can starting the feed bring an answer.
bool IsFeedAddress(const Endpoints& endpoints, const std::string& host, int port);

}  // namespace pricelet
