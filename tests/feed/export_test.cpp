// A static export holds the same bytes the server sends.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "child_feed.h"
#include "content/feed_content.h"
#include "content/static_export.h"
#include "market/server_paths.h"
#include "running_feed.h"
#include "served_paths.h"
#include "text/time_text.h"

namespace pricelet::feed {
namespace {

using namespace std::chrono_literals;
using testing::MarketListPath;
using testing::ReleaseNotesPath;
using testing::RunningFeed;
using testing::SoftwareFolderPath;

// Gives each test its own empty folder under the system temp directory and deletes it, with
// everything written into it, when the object goes out of scope, so exports from different tests
// never mix.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp rewrites the trailing XXXXXX of this buffer in place and creates the folder, so
        // the pattern must be a writable string ending in exactly those six characters.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "feed-export-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() { std::filesystem::remove_all(path); }
    const std::filesystem::path& Path() const { return path; }

  private:
    std::filesystem::path path;
};

// The feed's status names the second it was written and the second of each
// quote; an export and a request a second apart differ there and nowhere else.
std::string WithoutClock(const std::string& status) {
    // Compiled once for all calls; it matches the "now" or "quoted" key with its digits, and $1
    // keeps the key, so "now":1234 becomes "now":0 while every other byte stays as it was.
    static const std::regex clock(R"re(("now"|"quoted"):[0-9]+)re");
    return std::regex_replace(status, clock, "$1:0");
}

std::string ReadAll(const std::filesystem::path& file) {
    // Binary mode keeps line endings untouched, so the file's bytes can be compared one for one
    // with a reply body.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Rebuilds the request target of an export item: the first pair follows '?', later ones follow
// '&', and only values are percent-encoded. For example, path /data/ticker with query
// market=btccny gives /data/ticker?market=btccny.
std::string WithQuery(const ExportItem& item) {
    std::string target = item.path;
    char separator = '?';
    for (const auto& [name, value] : item.query) {
        target += separator + name + "=" + httplib::detail::encode_query_param(value);
        separator = '&';
    }
    return target;
}

TEST(StaticExport, EveryFileEqualsWhatTheServerSends) {
    // A pinned clock: tickers and minute documents are the same at both ends.
    const auto clock = std::make_shared<FixedFeedClock>(1797414659'250000);
    RunningFeed feed(testing::TestSettings(), clock);
    ASSERT_TRUE(feed.Started()) << feed.Error();
    TempFolder folder;
    std::string error;
    // Ten minutes of documents are exported; the result is the number of files written, or -1 with
    // the error text filled in, as the last test shows.
    const int written = ExportStatic(feed.Server().Content(), folder.Path(), 10, error);
    ASSERT_GT(written, 0) << error;

    // The same item list, asked for the same ten minutes, is the list the export had to write, so
    // its size must match the count.
    const auto items = feed.Server().Content().ExportItems(10);
    EXPECT_EQ(static_cast<std::size_t>(written), items.size());
    int minuteDocuments = 0;
    for (const ExportItem& item : items) {
        // Each item lands in a folder named after its role, under the item's own file name.
        const auto file = folder.Path() / RoleName(item.role) / item.file;
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
        const auto reply = feed.Get(item.role, WithQuery(item));
        ASSERT_EQ(reply.status, 200) << WithQuery(item);
        // Comparing with == inside EXPECT_TRUE reports only the file name on a mismatch, not both
        // bodies.
        EXPECT_TRUE(ReadAll(file) == reply.body) << file;
        // The bool adds 0 or 1, counting items whose path starts with either the rate or the news
        // prefix.
        minuteDocuments += item.path.starts_with(server_paths::kRateDocumentPrefix) ||
                           item.path.starts_with(server_paths::kNewsDocumentPrefix);
    }
    // Twenty is one rate and one news document for each of the ten minutes.
    EXPECT_EQ(minuteDocuments, 20) << "rate and news documents of ten minutes";
    // The pieces a static site needs to stand on its own.
    for (const std::string& file :
         {"vendor" + MarketListPath(), "vendor" + SoftwareFolderPath("index.html"),
          "vendor" + SoftwareFolderPath("cdbpi_btcusd_1501.php"),
          "vendor" + std::string(server_paths::kPressReleasePage),
          std::string("vendor/software/pricelet/js/jquery.min.js"),
          std::string("news/chart/js/jquery.jqplot.retina.min.js"),
          std::string("btcchina/data/ticker"), std::string("mtgox/api/2/BTCUSD/money/ticker"),
          std::string("coindesk/v1/bpi/currentprice/USD.json")}) {
        // These files are checked only for being present, since some of them are not items fetched
        // above.
        EXPECT_TRUE(std::filesystem::is_regular_file(folder.Path() / file)) << file;
    }
}

TEST(StaticExport, ProgramWritesThePagesTheServerServes) {
    // The export command of the program, aimed at the ports of a running feed,
    // writes its pages and scripts byte for byte.
    RunningFeed feed;
    ASSERT_TRUE(feed.Started()) << feed.Error();
    TempFolder folder;
    std::vector<std::string> args{"export", folder.Path().string(), "--minutes", "3"};
    // One --<role>-port pair per role points the child program at this feed's listening ports.
    for (const Role role : kRoles) {
        args.push_back("--" + std::string(RoleName(role)) + "-port");
        args.push_back(std::to_string(feed.Server().Port(role)));
    }
    testing::ChildFeed program(args);
    // The child gets 20 seconds to finish; a nonzero exit code is reported with its stderr.
    ASSERT_TRUE(program.Exited(20s));
    ASSERT_EQ(program.ExitCode(), 0) << program.Stderr();

    int compared = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(folder.Path() / "vendor")) {
        if (!entry.is_regular_file()) {
            continue;
        }
        // Turns a file under vendor back into the URL path it was fetched from, with a leading
        // slash.
        std::string path =
            "/" + std::filesystem::relative(entry.path(), folder.Path() / "vendor").string();
        // Folder index files are requested at the folder path, so "/a/index.html" is fetched as
        // "/a/".
        if (path.ends_with("/index.html")) {
            path.erase(path.size() - std::string("index.html").size());
        }
        // The press release page is saved under one fixed path but requested through its release
        // notes path.
        if (path == server_paths::kPressReleasePage) {
            path = ReleaseNotesPath("1.60%20build%201");
        }
        const auto reply = feed.Get(Role::kVendor, path);
        ASSERT_EQ(reply.status, 200) << path;
        // The status document carries clock seconds of its own, so it is compared only after
        // WithoutClock blanks them.
        if (path == FeedContent::kStatusPath) {
            EXPECT_EQ(WithoutClock(ReadAll(entry.path())), WithoutClock(reply.body));
        } else {
            EXPECT_TRUE(ReadAll(entry.path()) == reply.body) << path;
        }
        ++compared;
    }
    EXPECT_GE(compared, 10);
    int minuteFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "news/json")) {
        minuteFiles += entry.is_regular_file();
    }
    // Six is one rate and one news document for each of the three minutes passed with --minutes.
    EXPECT_EQ(minuteFiles, 6) << "rate and news documents of three minutes";
}

TEST(StaticExport, UnwritableFolderIsAnError) {
    const auto clock = std::make_shared<FixedFeedClock>(1797414659'250000);
    RunningFeed feed(testing::TestSettings(), clock);
    ASSERT_TRUE(feed.Started()) << feed.Error();
    TempFolder folder;
    // A plain file named vendor stands where the export must create a folder, so writing fails.
    std::ofstream(folder.Path() / "vendor") << "a file where a folder must go";
    std::string error;
    EXPECT_EQ(ExportStatic(feed.Server().Content(), folder.Path(), 2, error), -1);
    // The error text has to name the path that failed.
    EXPECT_NE(error.find("vendor"), std::string::npos) << error;
}

}  // namespace
}  // namespace pricelet::feed
