// pricelet-feed: serves the vendor server, the news server and the three ticker
// services on loopback, or writes the same content as plain files.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "content/static_export.h"
#include "news/live_news.h"
#include "prices/fallback_price_source.h"
#include "prices/live_market.h"
#include "prices/simulated_market.h"
#include "serving/feed_options.h"
#include "serving/feed_server.h"
#include "serving/handed_sockets.h"
#include "serving/idle_exit.h"

namespace {

using namespace pricelet::feed;

int Export(const FeedOptions& options) {
    AssetStore assets;
    try {
        assets = AssetStore::Load(options.server.folders);
    } catch (const std::exception& e) {
        std::cerr << "pricelet-feed: web files: " << e.what() << "\n";
        return 1;
    }
    SimulatedMarket market(options.server.seed);
    SystemFeedClock clock;
    ContentSettings settings;
    settings.addresses = AddressesFor(NamedAddress(options.server), options.server.ports);
    settings.seed = options.server.seed;
    settings.newestVersion = options.server.newestVersion;
    // As if the feed had been running for the span that is asked for.
    settings.startedAt = clock.NowMicros() / 1000000 - options.exportMinutes * 60;
    std::string error;
    try {
        const FeedContent content(settings, market, clock, assets);
        const int files = ExportStatic(content, options.exportDir, options.exportMinutes, error);
        if (files < 0) {
            std::cerr << "pricelet-feed: " << error << "\n";
            return 1;
        }
        std::cout << "pricelet-feed: wrote " << files << " files to " << options.exportDir << "\n";
    } catch (const std::exception& e) {
        std::cerr << "pricelet-feed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

// Waits for the first answer of the exchanges, or for each of them to have
// failed once; a start that hears nothing for this long has no internet.
bool AnExchangeAnswers(const LiveMarket& live) {
    constexpr auto kLongest = std::chrono::seconds(20);
    const auto end = std::chrono::steady_clock::now() + kLongest;
    while (std::chrono::steady_clock::now() < end) {
        if (const auto answered = live.AnyExchangeAnswered()) {
            return *answered;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

int Serve(const FeedOptions& options) {
    // The sockets and their variables before any thread exists: unsetenv()
    // beside a thread that reads the environment (libcurl's proxy variables,
    // the resolver's) is a data race.
    std::string error;
    const auto handed = TakeHandedSockets(options.server.ports, error);
    if (!handed) {
        std::cerr << "pricelet-feed: " << error << "\n";
        return 1;
    }
    // Block the stop signals before any thread exists, so that every thread
    // inherits the mask and only sigwait below receives them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    SystemFeedClock clock;
    SimulatedMarket simulated(options.server.seed);
    CurlExchangeHttp http;
    std::random_device entropy;
    // One engine per poller object: each draws only under its own lock.
    std::mt19937_64 marketRandom(entropy()), newsRandom(entropy());
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    LiveMarket live(options.live, http, clock,
                    [&, uniform]() mutable { return uniform(marketRandom); });
    const bool automatic = options.source == PriceSourceKind::kAutomatic;
    const bool polls = options.source != PriceSourceKind::kSimulated;
    FallbackPriceSource fallback(live, simulated);
    const PriceSource& market = automatic ? static_cast<const PriceSource&>(fallback)
                                : polls   ? static_cast<const PriceSource&>(live)
                                          : simulated;
    if (polls) {
        live.Start();
    }
    LiveNews news(options.news, http, clock,
                  [&, uniform]() mutable { return uniform(newsRandom); });
    ServerSettings serverSettings = options.server;
    IdleExit idle(std::chrono::seconds(options.exitWhenIdleSeconds));
    if (options.exitWhenIdleSeconds > 0) {
        serverSettings.idle = &idle;
    }
    if (!options.news.urls.empty()) {
        news.Start();
        serverSettings.news = &news;
    }
    serverSettings.handedSockets = *handed;
    if ((*handed)[0] >= 0) {
        // The pages name the address the service manager listens on.
        serverSettings.bindAddress = SocketAddressText((*handed)[0]);
    }
    FeedServer server(serverSettings, market, clock);
    if (!server.Start(error)) {
        std::cerr << "pricelet-feed: " << error << "\n";
        return 1;
    }
    for (const Role role : kRoles) {
        std::cout << "pricelet-feed: " << RoleName(role) << " " << server.BaseAddress(role) << "\n";
    }
    if (automatic && !AnExchangeAnswers(live)) {
        fallback.FallBack();
        live.Stop();
        std::cout << "pricelet-feed: no exchange answered (no internet?): serving SIMULATED "
                     "prices; every market page says so (シミュレーション価格)\n";
    }
    const bool servesLive = polls && !fallback.FellBack();
    std::cout << "pricelet-feed: prices " << (servesLive ? "live" : "simulated") << "\n";
    if (options.server.faultControl) {
        std::cout << "pricelet-feed: fault control token " << server.ControlToken() << "\n";
    }
    std::cout << "pricelet-feed: ready" << std::endl;

    const int received = WaitForStop(stopSignals, serverSettings.idle);
    server.Stop();
    live.Stop();
    news.Stop();
    if (received == 0) {
        std::cout << "pricelet-feed: no request for " << options.exitWhenIdleSeconds
                  << " s: stopped" << std::endl;
    } else {
        std::cout << "pricelet-feed: stopped" << std::endl;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = ParseOptions(args, error);
    if (!options) {
        std::cerr << "pricelet-feed: " << error << "\n(see pricelet-feed --help)\n";
        return 2;
    }
    switch (options->mode) {
        case FeedMode::kHelp:
            std::cout << UsageText();
            return 0;
        case FeedMode::kExport:
            return Export(*options);
        case FeedMode::kServe:
            return Serve(*options);
    }
    return 2;
}
