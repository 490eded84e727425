/*
 * Wires the desktop pieces into a FeedStarter and reports what it did. The starter gets the POSIX
 * launcher, a trust test of candidate files against this user's id, and a real sleep. It is then
 * offered the program's path, the build's feed and PATH. Only the outcomes the user must hear
 * about print a line on standard error, and the result goes back unchanged. StartFeedFor narrows
 * all this to the feed's own addresses.
 */
#include "app/qt/feed_on_demand.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <QString>

#include "desktop/process_launcher.h"
#include "desktop/program_trust.h"
#include "market/endpoints.h"

namespace pricelet {

FeedStartResult StartFeedIfNoneAnswers(ListenerOwners& owners, unsigned ownUid,
                                       const std::string& programPath, int askedPort) {
    using Kind = FeedStartResult::Kind;
    PosixProcessLauncher launcher;
    FeedStarter starter(
        owners, ownUid, launcher,
        [ownUid](const std::string& path) { return TrustedProgramFile(path, ownUid); },
        [](std::chrono::milliseconds wait) { std::this_thread::sleep_for(wait); });
    // With the error code given, a path that cannot be resolved yields an empty build candidate
    // instead of an exception.
    const Endpoints endpoints = Endpoints::FromBuild();
    std::error_code ignored;
    const FeedStartResult result = starter.StartIfNoneAnswers(
        endpoints, programPath,
        std::filesystem::weakly_canonical(std::string(build::kBuildFeedProgram), ignored).string(),
        qEnvironmentVariable("PATH").toStdString(), std::chrono::seconds(10), askedPort);
    // The vendor base names the place in every message, even when the request waited for another
    // port.
    const std::string where = endpoints.vendorBase;
    switch (result.kind) {
        case Kind::kNotLoopback:
        case Kind::kAnswering:
        case Kind::kForeign:  // said when the program first needs the port
            break;
        case Kind::kStarted:
            std::fprintf(stderr, "pricelet: no feed answered at %s; started %s\n", where.c_str(),
                         result.program.c_str());
            break;
        case Kind::kStartedSilent:
            std::fprintf(stderr, "pricelet: started %s, but nothing answers at %s yet\n",
                         result.program.c_str(), where.c_str());
            break;
        case Kind::kNoProgram:
            std::fprintf(stderr,
                         "pricelet: no feed answers at %s and no pricelet-feed was found that "
                         "may be started (beside the program, in its build or on PATH, in "
                         "folders only root or this user may write)\n",
                         where.c_str());
            break;
        case Kind::kStartFailed:
            std::fprintf(stderr, "pricelet: no feed answers at %s and %s could not be started\n",
                         where.c_str(), result.program.c_str());
            break;
    }
    return result;
}

bool StartFeedFor(ListenerOwners& owners, unsigned ownUid, const std::string& programPath,
                  const std::string& host, int port) {
    // The && keeps any other host from starting anything. A feed that was started but is still
    // silent counts as false, so the caller does not take it as answering.
    return IsFeedAddress(Endpoints::FromBuild(), host, port) &&
           StartFeedIfNoneAnswers(owners, ownUid, programPath, port).kind ==
               FeedStartResult::Kind::kStarted;
}

}  // namespace pricelet
