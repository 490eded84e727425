#pragma once

#include <optional>
#include <string>
#include <vector>

#include "news/live_news.h"
#include "prices/live_market.h"
#include "serving/feed_server.h"

namespace pricelet::feed {

enum class FeedMode { kServe, kExport, kHelp };

// The simulated market needs no network, so it stays the default. Automatic:
// live prices when an exchange answers at the start, else the simulated market
// for the whole run, said so in the log and on every market page.
enum class PriceSourceKind { kSimulated, kLive, kAutomatic };

struct FeedOptions {
    FeedMode mode = FeedMode::kServe;
    ServerSettings server;
    std::string exportDir;
    int exportMinutes = 60;
    PriceSourceKind source = PriceSourceKind::kSimulated;
    LiveSettings live = DefaultLiveSettings();
    LiveNewsSettings news;        // no feeds: the simulated news desk
    int exitWhenIdleSeconds = 0;  // 0: serve until stopped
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
