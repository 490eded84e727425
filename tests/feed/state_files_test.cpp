// The feed's state folder: taken only when no one else may write it, and in
// it only regular files, never followed through a link nor waited on.
#include <grp.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

#include "../support/temp_dir.h"
#include "child_feed.h"
#include "live_feed.h"
#include "serving/feed_options.h"

namespace pricelet::feed {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Used as both the user and the group id the child switches to in AsNobody.
constexpr uid_t kNobody = 65534;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string Contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Write(const fs::path& file, const std::string& text) {
    // Creates or truncates the file and writes `text` as is.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// Runs `work` in a child process as the unprivileged user `nobody`; true when
// it succeeded there.
bool AsNobody(const std::function<bool()>& work) {
    // Groups, then group id, then user id, in this order, since after setuid the process could no
    // longer change the first two; _exit keeps the child from running the parent's exit handlers
    // and test teardown.
    const pid_t child = fork();
    if (child == 0) {
        const bool done =
            setgroups(0, nullptr) == 0 && setgid(kNobody) == 0 && setuid(kNobody) == 0 && work();
        _exit(done ? 0 : 1);
    }
    int status = 0;
    // True only when fork succeeded and the child exited normally with 0; a failure to drop
    // privileges also makes the child exit 1.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

TEST(StateFolder, OnlyAFolderNoOneElseMayWriteIsTaken) {
    const pricelet::testing::TempDir top;
    const auto folder = [&](const std::string& name, fs::perms mode) {
        fs::create_directory(top.Path() / name);
        fs::permissions(top.Path() / name, mode);
        return top.Path() / name;
    };
    using P = fs::perms;
    const struct {
        const char* name;
        std::function<fs::path()> make;
        const char* refusal;  // nullptr: taken
    } cases[] = {
        {"the feed's own", [&] { return folder("own", P::owner_all); }, nullptr},
        {"readable by all",
         [&] {
             return folder("readable", P::owner_all | P::group_read | P::group_exec |
                                           P::others_read | P::others_exec);
         },
         nullptr},
        {"its group may write", [&] { return folder("group", P::owner_all | P::group_all); },
         "others may write"},
        {"anyone may write", [&] { return folder("anyone", P::all); }, "others may write"},
        {"anyone may add files, as in /tmp",
         [&] { return folder("sticky", P::all | P::sticky_bit); }, "others may write"},
        {"a link to the feed's own, as systemd's state folders are",
         [&] {
             // A link to an owner-only folder is taken, so the check judges the folder the link
             // leads to.
             fs::create_directory_symlink(folder("private", P::owner_all), top.Path() / "link");
             return top.Path() / "link";
         },
         nullptr},
        {"inside a folder anyone may write",
         [&] {
             // An owner-only folder inside one anyone may write is refused, since others could
             // replace it.
             folder("open", P::all);
             return folder("open/own", P::owner_all);
         },
         "others may write"},
        {"inside a folder anyone may add to, as /tmp",
         [&] {
             // The same folder inside a sticky one is taken: there others cannot remove or rename
             // entries they do not own.
             folder("shared", P::all | P::sticky_bit);
             return folder("shared/own", P::owner_all);
         },
         nullptr},
        {"a file",
         [&] {
             Write(top.Path() / "file", "");
             return top.Path() / "file";
         },
         "existing folder"},
        {"missing", [&] { return top.Path() / "missing"; }, "existing folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = c.make();
        std::string error;
        // ParseOptions returns no value on refusal and puts the reason in `error`; a taken folder
        // keeps its path string unchanged.
        const auto options = ParseOptions({"--state-dir", path.string()}, error);
        if (c.refusal == nullptr) {
            ASSERT_TRUE(options.has_value()) << error;
            EXPECT_EQ(options->live.stateDir, path.string());
        } else {
            EXPECT_FALSE(options.has_value());
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
            EXPECT_NE(error.find("--state-dir"), std::string::npos) << error;
        }
    }
}

TEST(StateFolder, AFolderOfAnotherUserIsNeitherReadNorWrittenThrough) {
    // Switching to another user needs root, so without it the test is skipped.
    if (geteuid() != 0) {
        GTEST_SKIP() << "skipped: acting as a second user needs root";
    }
    // Another user makes a folder of their own where anyone may add one, with
    // a history of their choosing and the partial file pointing at one of ours.
    const pricelet::testing::TempDir top;
    const fs::path shared = top.Path() / "shared";
    // Others may only search `top`, enough for nobody to reach `shared` inside it.
    fs::permissions(top.Path(),
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const fs::path theirs = shared / "theirs";
    const fs::path ours = top.Path() / "ours";
    Write(ours, "root's own words\n");
    // One point of 4242.5 ten minutes before kStartSeconds: had the feed read their history, this
    // value would appear in the chart.
    const std::string fake =
        "{\"usd\":[[" + std::to_string(testing::kStartSeconds - 600) + ",4242.5]]}";
    const std::string partial = (theirs / "history.json.partial").string();
    const std::string history = (theirs / "history.json").string();
    // As nobody: `theirs` is made owner-only, the partial file name becomes a link to root's
    // `ours`, and history.json is created with the fake content; O_EXCL refuses a file already
    // there.
    ASSERT_TRUE(AsNobody([&] {
        // Only system calls: the child of a process that may have threads.
        if (mkdir(theirs.c_str(), 0700) != 0 || symlink(ours.c_str(), partial.c_str()) != 0) {
            return false;
        }
        const int file = open(history.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        return file >= 0 && write(file, fake.data(), fake.size()) == std::ssize(fake) &&
               close(file) == 0;
    }));

    std::string error;
    EXPECT_FALSE(ParseOptions({"--state-dir", theirs.string()}, error).has_value());
    // Parsing refuses the folder because another user owns it.
    EXPECT_NE(error.find("belongs to"), std::string::npos) << error;

    {
        // Handed the folder all the same, the feed serves without it.
        testing::LiveFeed feed;
        // Setting stateDir directly bypasses ParseOptions, so this checks that the server itself
        // keeps away from the folder.
        feed.settings.stateDir = theirs.string();
        feed.Start();
        // One due poll of the live market, so the ticker below has a price.
        feed.market->PollDue();
        const auto usd = feed.Json(Role::kMtGox, "/api/2/BTCUSD/money/ticker");
        EXPECT_EQ(testing::Text(usd, "data/last/value"), "101234.56000");
        const auto chart = feed.Get(Role::kNews, "/chart/json/price_history_mtgox_btcusd.json");
        // The fake point from their history must not reach the chart.
        EXPECT_EQ(chart.body.find("4242.5"), std::string::npos) << chart.body;
    }
    // The link target must be untouched and their history unchanged: the feed wrote neither
    // through the link nor over their file.
    EXPECT_EQ(Contents(ours), "root's own words\n");
    EXPECT_EQ(Contents(theirs / "history.json"), fake);
}

TEST(StateFiles, WhatIsNoRegularFileIsNeitherFollowedNorWaitedOn) {
    testing::ReplayExchange exchange;
    exchange.Answer("/v2/prices/BTC-USD/spot",
                    {200, testing::recorded::CoinbaseSpot("USD", "99001.25")});
    // A history the feed would chart if it read it: a point at a step of the
    // chart an hour ago.
    const std::int64_t now = std::time(nullptr);
    // now - now % 300 rounds down to a 300 s step, then 3600 is taken off; e.g. now 1000123 gives
    // 999900 - 3600 = 996300.
    const std::string elsewhere =
        "{\"usd\":[[" + std::to_string(now - now % 300 - 3600) + ",4242.5]]}";
    // kLink is a symlink to a file outside the state folder, kPipe a FIFO whose opening for
    // reading could block until a writer came, kLeftOver a partial file cut short.
    enum class Standing { kLink, kPipe, kLeftOver };
    const struct {
        const char* name;
        const char* file;
        Standing standing;
        // Whether the file's name must appear on stderr (true) or must not (false).
        bool logged;
    } cases[] = {
        {"the history a link", "history.json", Standing::kLink, true},
        {"the history a pipe", "history.json", Standing::kPipe, true},
        {"the partial file a link", "history.json.partial", Standing::kLink, true},
        {"the partial file a pipe", "history.json.partial", Standing::kPipe, true},
        {"a partial file left by a crash", "history.json.partial", Standing::kLeftOver, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const pricelet::testing::TempDir top;
        const fs::path state = top.Path() / "state";
        fs::create_directory(state);
        const fs::path other = top.Path() / "elsewhere.json";
        Write(other, elsewhere);
        const fs::path standing = state / c.file;
        if (c.standing == Standing::kLink) {
            fs::create_symlink(other, standing);
        } else if (c.standing == Standing::kPipe) {
            ASSERT_EQ(mkfifo(standing.c_str(), 0600), 0);
        } else {
            // JSON cut off midway, as an interrupted write would leave it.
            Write(standing, "{\"usd\":[[17974");
        }

        auto args = testing::FreePortArgs();
        args.insert(args.end(), {"--source", "live", "--quiet", "--timeout", "2", "--state-dir",
                                 state.string(), "--coinbase-url", exchange.Base(), "--kraken-url",
                                 exchange.Base(), "--bitflyer-url", exchange.Base()});
        testing::ChildFeed feed(args);
        if (!feed.WaitForLine("pricelet-feed: ready", 10s)) {
            ADD_FAILURE() << "the feed did not start: " << feed.Stderr();
            continue;
        }

        // Once the price is in, a stop writes the history, in place of
        // whatever stood there.
        httplib::Client gox("127.0.0.1", feed.Port("mtgox"));
        std::string usd;
        // Polls every 20 ms for up to 10 s until the replayed spot price appears, since the
        // exchange may not have been polled yet when the ready line is printed.
        for (const auto end = std::chrono::steady_clock::now() + 10s;
             std::chrono::steady_clock::now() < end && usd.find("99001.25") == std::string::npos;
             std::this_thread::sleep_for(20ms)) {
            const auto reply = gox.Get("/api/2/BTCUSD/money/ticker");
            usd = reply ? reply->body : "";
        }
        EXPECT_NE(usd.find("99001.25"), std::string::npos) << usd;
        httplib::Client news("127.0.0.1", feed.Port("news"));
        const auto chart = news.Get("/chart/json/price_history_mtgox_btcusd.json");
        const std::string charted = chart ? chart->body : "";
        EXPECT_NE(charted.find("\"points\""), std::string::npos) << charted;
        // The chart must have points but not the value from the file outside the state folder, so
        // a link at history.json was not followed on reading.
        EXPECT_EQ(charted.find("4242.5"), std::string::npos) << charted;
        // SIGTERM makes the feed write its history as it stops.
        feed.Signal(SIGTERM);
        EXPECT_TRUE(feed.Exited(10s)) << feed.Stderr();
        // (Read only when it is a file: this test must not wait on a pipe either.)
        const fs::path history = state / "history.json";
        // symlink_status looks at the entry itself, so a link or pipe still standing there does
        // not count as regular.
        const bool regular = fs::is_regular_file(fs::symlink_status(history));
        EXPECT_TRUE(regular);
        EXPECT_NE((regular ? Contents(history) : "").find("99001.25"), std::string::npos)
            << feed.Stderr();
        // The partial file must be gone afterwards, whatever stood at its name.
        EXPECT_FALSE(fs::exists(fs::symlink_status(state / "history.json.partial")));
        // The link target keeps its contents, so the write did not go through the link.
        EXPECT_EQ(Contents(other), elsewhere);
        EXPECT_EQ(feed.Stderr().find(c.file) != std::string::npos, c.logged) << feed.Stderr();
    }
}

}  // namespace
}  // namespace pricelet::feed
