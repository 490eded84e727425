#pragma once

#include <optional>
#include <string>
#include <vector>

#include "feed_server.h"

namespace pricelet::feed {

enum class FeedMode { kServe, kExport, kHelp };

struct FeedOptions {
    FeedMode mode = FeedMode::kServe;
    ServerSettings server;
    std::string exportDir;
    int exportMinutes = 60;
};

// The built-in defaults: the loopback ports the program is built to talk to and
// the web folders of this build.
FeedOptions DefaultOptions();

// Command line, after the program name: `[export DIR] [--name value | --flag]...`.
// `--config FILE` reads `name = value` lines first; the command line wins over
// it. Nothing, with `error` set, on a wrong option or value.
std::optional<FeedOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string UsageText();

}  // namespace pricelet::feed
