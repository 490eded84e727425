/*
 * Turns the feed's command line, and any config files it names, into FeedOptions. ParseOptions
 * starts from DefaultOptions and takes an optional leading export command. It then reads each
 * --name value pair: a --config file is applied on the spot, while command-line pairs are held
 * back and applied afterwards through the same Apply, so the command line wins whatever its order.
 * Apply checks and stores one setting, or sets `error` on a bad name or value. Once all settings
 * are in, the bind address decides whether fault plans and fault control are allowed, and export
 * mode is held to the simulated market.
 */
#include "serving/feed_options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "prices/state_folder.h"
#include "text/loopback_address.h"

// Two steps so that a macro given as argument is expanded before # turns it into text:
// PRICELET_FEED_TEXT(PRICELET_FEED_VENDOR_PORT) yields the port number's digits in quotes, where a
// single-step macro would yield the macro's own name.
#define PRICELET_FEED_TEXT(x) PRICELET_FEED_STRINGIFY(x)
#define PRICELET_FEED_STRINGIFY(x) #x

namespace pricelet::feed {
namespace {

// True only when the whole text is one number of type Number. std::from_chars takes no leading
// space or plus sign and refuses values out of range, and the end check refuses trailing text, so
// "12x" and "" both fail while "-3" passes for a signed type.
template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool IsVersionNumber(const std::string& text) {
    // The form the program compares: digits, one point, digits ("1.601").
    const auto point = text.find('.');
    const auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // With no point the text must be digits alone, so "2" passes. With one, both sides must be
    // non-empty digits, so "1." fails, and "1.2.3" fails because the part after the first point
    // still holds a point.
    if (point == std::string::npos) {
        return digits(text);
    }
    return digits(std::string_view(text).substr(0, point)) &&
           digits(std::string_view(text).substr(point + 1));
}

// Only these names take no value on the command line: a bare --quiet stands for --quiet=on, and
// the next argument is left for the next option. In a config file they still need "= value".
bool IsFlag(const std::string& name) {
    return name == "quiet" || name == "fault-control";
}

// Only these eight lower-case spellings are understood. Anything else, "On" included, leaves `out`
// untouched and returns false so the caller can report the value.
bool Truth(const std::string& value, bool& out) {
    if (value == "1" || value == "true" || value == "yes" || value == "on") {
        out = true;
        return true;
    }
    if (value == "0" || value == "false" || value == "no" || value == "off") {
        out = false;
        return true;
    }
    return false;
}

// Strips spaces, tabs and carriage returns from both ends; the carriage return makes config lines
// with CRLF endings read the same. An all-blank text gives the empty string.
std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A host name or an IP address as it goes into the pages' addresses: nothing
// that would end the host there (a slash, a quote, a space).
bool IsHostText(const std::string& text) {
    // 253 is the longest text a host name may have in DNS; the colon is let through for IPv6
    // addresses.
    constexpr std::size_t kLongestHostName = 253;
    return !text.empty() && text.size() <= kLongestHostName &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '.' || c == '-' || c == ':';
           });
}

// Checks and stores one named setting in options.server, options.live, options.news or options
// itself, or sets `error` and returns false. A later call for the same name replaces the earlier
// value, except --news-feed, which adds a URL each time.
bool Apply(FeedOptions& options, const std::string& name, const std::string& value,
           std::string& error) {
    ServerSettings& s = options.server;
    // Shared by every "<role>-port" option; 0 is accepted and makes Start take any free port.
    const auto port = [&](Role role) {
        int number = -1;
        if (!ParseNumber(value, number) || number < 0 || number > 65535) {
            error = "--" + name + " needs a port number from 0 to 65535, not '" + value + "'";
            return false;
        }
        s.ports[RoleIndex(role)] = number;
        return true;
    };
    if (name == "bind") {
        if (value.empty()) {
            error = "--bind needs an address";
            return false;
        }
        s.bindAddress = value;
    } else if (name == "public-address") {
        if (!IsHostText(value)) {
            error = "--public-address needs a host name or IP address, not '" + value + "'";
            return false;
        }
        s.publicAddress = value;
    } else if (name.ends_with("-port") && RoleNamed(name.substr(0, name.size() - 5))) {
        return port(*RoleNamed(name.substr(0, name.size() - 5)));
    } else if (name == "seed") {
        if (!ParseNumber(value, s.seed)) {
            error = "--seed needs a whole number, not '" + value + "'";
            return false;
        }
    } else if (name == "newest-version") {
        if (!IsVersionNumber(value)) {
            error = "--newest-version needs a version number such as 1.601, not '" + value + "'";
            return false;
        }
        s.newestVersion = value;
    } else if (name == "data-dir") {
        s.folders.dataDir = value;
    } else if (name == "node-modules") {
        s.folders.nodeModulesDir = value;
    } else if (name == "system-js") {
        s.folders.systemJsDir = value;
    } else if (name == "threads") {
        if (!ParseNumber(value, s.threads) || s.threads < 1 || s.threads > 256) {
            error = "--threads needs a number from 1 to 256, not '" + value + "'";
            return false;
        }
    } else if (name == "minutes") {
        // 7 * 24 * 60 = 10080, the minutes of one week.
        if (!ParseNumber(value, options.exportMinutes) || options.exportMinutes < 1 ||
            options.exportMinutes > 7 * 24 * 60) {
            error = "--minutes needs a number from 1 to 10080, not '" + value + "'";
            return false;
        }
    } else if (name == "faults") {
        // The path is opened as given, so a relative one is taken from the working directory even
        // when it comes from a config file. The file's whole text goes to FaultPlan::Parse, and
        // any error is prefixed with the path; a later --faults replaces the plan.
        std::ifstream in(value);
        if (!in) {
            error = "cannot read the fault plan " + value;
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        auto plan = FaultPlan::Parse(text.str(), error);
        if (!plan) {
            error = value + ": " + error;
            return false;
        }
        s.faults = std::move(*plan);
    } else if (name == "news-feed") {
        // Each --news-feed adds one URL to options.news.urls, so config and command line together
        // build the list, config entries first.
        if (!AcceptableExchangeUrl(value, error, true)) {
            error = "--news-feed: " + error;
            return false;
        }
        options.news.urls.push_back(value);
    } else if (name == "news-period") {
        int seconds = 0;
        if (!ParseNumber(value, seconds) || seconds < 60 || seconds > 86400) {
            error = "--news-period needs seconds from 60 to 86400, not '" + value + "'";
            return false;
        }
        // Kept in microseconds: 300 seconds give 300000000. The LL literal makes the product
        // 64-bit so it cannot overflow an int.
        options.news.policy.periodMicros = seconds * 1000000LL;
    } else if (name == "exit-when-idle") {
        if (!ParseNumber(value, options.exitWhenIdleSeconds) || options.exitWhenIdleSeconds < 1 ||
            options.exitWhenIdleSeconds > 86400) {
            error = "--exit-when-idle needs seconds from 1 to 86400, not '" + value + "'";
            return false;
        }
    } else if (name == "state-dir") {
        // The folder is only stored once StateFolder::Open accepts it; its error text is kept,
        // prefixed with the option name.
        if (!StateFolder::Open(value, error)) {
            error = "--state-dir: " + error;
            return false;
        }
        options.live.stateDir = value;
    } else if (name == "source") {
        if (value == "simulated") {
            options.source = PriceSourceKind::kSimulated;
        } else if (value == "live") {
            options.source = PriceSourceKind::kLive;
        } else if (value == "auto") {
            options.source = PriceSourceKind::kAutomatic;
        } else {
            error = "--source is simulated, live or auto, not '" + value + "'";
            return false;
        }
    } else if (name == "period" || name == "timeout") {
        int seconds = 0;
        // One check serves both options: --period allows up to 3600 seconds and --timeout up to
        // 120. Period then goes to microseconds and timeout to milliseconds (10 gives 10000).
        const int longest = name == "period" ? 3600 : 120;
        if (!ParseNumber(value, seconds) || seconds < 1 || seconds > longest) {
            error = "--" + name + " needs seconds from 1 to " + std::to_string(longest) +
                    ", not '" + value + "'";
            return false;
        }
        if (name == "period") {
            options.live.policy.periodMicros = seconds * 1000000LL;
        } else {
            options.live.timeoutMs = seconds * 1000L;
        }
    } else if (name.ends_with("-url") && ExchangeApiNamed(name.substr(0, name.size() - 4))) {
        const ExchangeApi api = *ExchangeApiNamed(name.substr(0, name.size() - 4));
        std::string url = value;
        while (url.ends_with("/")) {
            url.pop_back();
        }
        if (!AcceptableExchangeUrl(url, error)) {
            error = "--" + name + ": " + error;
            return false;
        }
        options.live.baseUrls[api] = url;
    } else if (name.starts_with("order-") && name.size() == 9) {
        const std::string currency = name.substr(6);
        std::vector<ExchangeApi> apis;
        // Splits at commas and trims each item. For "bitflyer, kraken" the comma at 8 gives
        // "bitflyer" and moves at to 9; with no comma left, the end (16) closes " kraken", trimmed
        // to "kraken", and at becomes 17. An empty value runs no round, and a trailing comma moves
        // at to the end without adding an item.
        for (std::size_t at = 0; at < value.size();) {
            const std::size_t comma = std::min(value.find(',', at), value.size());
            const std::string item = Trimmed(value.substr(at, comma - at));
            const auto api = ExchangeApiNamed(item);
            if (!api) {
                error = "--" + name + ": unknown exchange '" + item +
                        "' (coinbase, kraken or bitflyer)";
                return false;
            }
            // Refuses an exchange with no ticker path for this currency, so the stored order names
            // only exchanges that trade BTC in it.
            if (!TickerPathFor(*api, currency)) {
                error = "--" + name + ": " + item + " does not trade BTC in " + currency;
                return false;
            }
            apis.push_back(*api);
            at = comma + 1;
        }
        if (apis.empty()) {
            options.live.order.erase(currency);  // nobody serves it: its tickers answer 404
        } else {
            options.live.order[currency] = std::move(apis);
        }
    } else if (name == "quiet" || name == "fault-control") {
        bool on = false;
        if (!Truth(value, on)) {
            error = name + " is on or off, not '" + value + "'";
            return false;
        }
        if (name == "quiet") {
            s.requestLog = !on;
        } else {
            s.faultControl = on;
        }
    } else {
        error = "unknown option --" + name;
        return false;
    }
    return true;
}

// Applies a config file's "name = value" lines through Apply at once, in file order. Blank lines
// and those starting with # or ; are skipped, and an empty value is still passed on. The first bad
// line stops the file with its line number in `error`; earlier lines stay applied, but
// ParseOptions then gives up anyway.
bool ApplyConfigFile(FeedOptions& options, const std::string& file, std::string& error) {
    std::ifstream in(file);
    if (!in) {
        error = "cannot read the config file " + file;
        return false;
    }
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        const std::string text = Trimmed(line);
        if (text.empty() || text.starts_with("#") || text.starts_with(";")) {
            continue;
        }
        // Only the first = splits the line, so a value may itself hold = (as a URL's query can).
        const auto equals = text.find('=');
        const std::string name = Trimmed(text.substr(0, equals));
        if (equals == std::string::npos || name.empty()) {
            error = file + " line " + std::to_string(number) + ": expected name = value";
            return false;
        }
        // Refused so that one file cannot name another, which also rules out a file naming itself.
        if (name == "config") {
            error = file + ": a config file cannot name another";
            return false;
        }
        if (!Apply(options, name, Trimmed(text.substr(equals + 1)), error)) {
            error = file + " line " + std::to_string(number) + ": " + error;
            return false;
        }
    }
    return true;
}

// An installed feed keeps its pages and packages in <prefix>/share/pricelet-feed/web
// beside <prefix>/bin; run from the build folder, it has none there.
std::optional<std::filesystem::path> InstalledWebFolder() {
    std::error_code error;
    // /proc/self/exe is Linux's link to the running program; where it cannot be read, the build
    // folders are used instead.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    // Two levels up from the program: /usr/bin/pricelet-feed gives /usr, so the folder sought is
    // /usr/share/pricelet-feed/web.
    const auto web = program.parent_path().parent_path() / "share" / "pricelet-feed" / "web";
    // The templates subfolder has to exist, so a bare web folder is not enough; a check that fails
    // with an error counts as absent.
    if (!std::filesystem::is_directory(web / "templates", error)) {
        return std::nullopt;
    }
    return web;
}

}  // namespace

// Bind address, ports and build folders come from PRICELET_FEED_* macros set at build time. The
// web folders of an installed program win over those of the build.
FeedOptions DefaultOptions() {
    FeedOptions options;
    ServerSettings& s = options.server;
    s.bindAddress = PRICELET_FEED_BIND;
    // The array is read back through RoleIndex (in Apply and AddressesFor), so this list must
    // follow the order of RoleIndex.
    s.ports = {PRICELET_FEED_VENDOR_PORT, PRICELET_FEED_NEWS_PORT, PRICELET_FEED_MTGOX_PORT,
               PRICELET_FEED_BTCCHINA_PORT, PRICELET_FEED_COINDESK_PORT};
    if (const auto web = InstalledWebFolder()) {
        s.folders.dataDir = web->string();
        s.folders.nodeModulesDir = (*web / "node_modules").string();
    } else {
        s.folders.dataDir = PRICELET_FEED_DATA_DIR;
        s.folders.nodeModulesDir = PRICELET_FEED_NODE_MODULES;
    }
    s.folders.systemJsDir = "/usr/share/javascript";
    return options;
}

// Reads the arguments in two passes: --config files are applied as they are met, and every other
// setting waits in `settings` until all files are read. For example, "--seed 5 --config f" with
// "seed = 7" in f ends with seed 5.
std::optional<FeedOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    FeedOptions options = DefaultOptions();
    std::size_t at = 0;
    // export is only recognised as the very first argument, and its folder must follow and must
    // not look like an option, so "export --seed 3" is refused.
    if (at < args.size() && args[at] == "export") {
        if (at + 1 >= args.size() || args[at + 1].starts_with("--")) {
            error = "export needs the folder to write";
            return std::nullopt;
        }
        options.mode = FeedMode::kExport;
        options.exportDir = args[at + 1];
        at += 2;
    }
    // Pass one: the config file, so that the command line can override it.
    std::vector<std::pair<std::string, std::string>> settings;
    for (; at < args.size(); ++at) {
        const std::string& arg = args[at];
        // Help ends the parse at once. It returns the options read so far, without applying the
        // held-back settings or running the checks below.
        if (arg == "--help" || arg == "-h") {
            options.mode = FeedMode::kHelp;
            return options;
        }
        // Every argument must be an option, so a bare word or a lone "--" is refused.
        if (!arg.starts_with("--") || arg.size() == 2) {
            error = "unexpected argument '" + arg + "'";
            return std::nullopt;
        }
        std::string name = arg.substr(2);
        std::string value;
        // "--name=value" splits at the first =, which also lets a flag be switched off
        // ("--quiet=off"). Without =, a flag is "on", and any other option takes the next argument
        // whatever it looks like: "--seed --quiet" gives seed the text "--quiet", which Apply then
        // refuses.
        if (const auto equals = name.find('='); equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.erase(equals);
        } else if (IsFlag(name)) {
            value = "on";
        } else if (at + 1 < args.size()) {
            value = args[++at];
        } else {
            error = "--" + name + " needs a value";
            return std::nullopt;
        }
        if (name == "config") {
            if (!ApplyConfigFile(options, value, error)) {
                return std::nullopt;
            }
        } else {
            // Duplicates are kept in order, so the last one on the command line wins when they are
            // applied below.
            settings.emplace_back(std::move(name), std::move(value));
        }
    }
    for (const auto& [name, value] : settings) {
        if (!Apply(options, name, value, error)) {
            return std::nullopt;
        }
    }
    // Faults are for tests on this machine: never served to the network.
    // A number, not a name: a name that starts like one ("127.0.0.1.example")
    // may resolve to any address of this machine.
    const bool loopback = IsLoopbackAddress(options.server.bindAddress);
    // Off loopback, fault control is refused in every mode, but a fault plan is refused only in
    // serve mode; export and help let it through.
    if (!loopback && options.server.faultControl) {
        error = "--fault-control is only offered on a loopback address";
        return std::nullopt;
    }
    if (!loopback && !options.server.faults.Empty() && options.mode == FeedMode::kServe) {
        error = "--faults is only served on a loopback address";
        return std::nullopt;
    }
    // Exporting with a live or automatic source is refused.
    if (options.mode == FeedMode::kExport && options.source != PriceSourceKind::kSimulated) {
        error = "export writes the simulated market only; --source live and auto are for serving";
        return std::nullopt;
    }
    return options;
}

std::string UsageText() {
    // Built from raw string literals joined with the build's macros, so the printed defaults are
    // those of this build. PRICELET_FEED_BIND is placed as it stands; the port macros go through
    // PRICELET_FEED_TEXT.
    return R"(pricelet-feed: the vendor server, news server and ticker services of Pricelet

usage: pricelet-feed [options]             serve until SIGTERM or SIGINT
       pricelet-feed export DIR [options]  write the content as plain files

options (also as "name = value" lines in a --config file):
  --bind ADDR            address to listen on (default )" PRICELET_FEED_BIND R"()
  --public-address ADDR  address the pages name, where clients reach the feed through a
                         proxy on the same ports (default: the address it listens on)
  --vendor-port N        vendor server (default )" PRICELET_FEED_TEXT(PRICELET_FEED_VENDOR_PORT) R"()
  --news-port N          news server (default )" PRICELET_FEED_TEXT(PRICELET_FEED_NEWS_PORT) R"()
  --mtgox-port N         Mt.Gox ticker (default )" PRICELET_FEED_TEXT(PRICELET_FEED_MTGOX_PORT) R"()
  --btcchina-port N      BTC China ticker (default )" PRICELET_FEED_TEXT(PRICELET_FEED_BTCCHINA_PORT) R"()
  --coindesk-port N      CoinDesk price index (default )" PRICELET_FEED_TEXT(
        PRICELET_FEED_COINDESK_PORT) R"()
                         a port of 0 picks a free one
  --seed N               seed of the simulated market (default 1)
  --newest-version V     newest program version the market pages announce (default 1.601)
  --data-dir DIR         templates and styles of the feed
  --node-modules DIR     npm packages of the feed's pages (jqPlot)
  --system-js DIR        Debian's JavaScript folder (default /usr/share/javascript)
  --threads N            requests worked on at once per service (default 8)
  --quiet                no request log on standard error
  --exit-when-idle S     end once no request has come for S seconds (the desktop
                         program starts its own feed so; a service never needs it)
  --faults FILE          serve the fault plan in FILE (see feed/README.md)
  --fault-control        accept fault plans at )"
                                     "/feed-control/faults"
                                     R"( from loopback,
                         with the token printed at start
  --source KIND          simulated (default), live: prices of exchanges on the internet,
                         or auto: live when an exchange answers at the start, else simulated
  --period S             live: seconds between polls of one exchange (default 15)
  --state-dir DIR        live: keep the day's price history in DIR across restarts
  --timeout S            live: seconds before a request to an exchange is given up (default 10)
  --coinbase-url URL     live: base address of Coinbase (default https://api.coinbase.com)
  --kraken-url URL       live: base address of Kraken (default https://api.kraken.com)
  --bitflyer-url URL     live: base address of bitFlyer (default https://api.bitflyer.com)
                         plain http:// only on loopback, for recorded answers
  --order-CUR LIST       live: exchanges serving BTC in CUR (usd, jpy, eur, gbp, cny,
                         krw), first choice first, e.g. --order-jpy bitflyer,coinbase,kraken
  --news-feed URL        news from this RSS or Atom feed instead of the simulated
                         news (repeatable; https://, or http:// on loopback)
  --news-period S        seconds between polls of one news feed (default 300)
  --minutes N            export: minutes of minute documents to write (default 60)
  --config FILE          read options from FILE
)";
}

}  // namespace pricelet::feed
