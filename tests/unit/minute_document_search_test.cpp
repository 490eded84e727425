/*
 * Drives NewestMinuteDocument with a fake download that records each address it is asked for. The
 * search asks for one document per minute, from this minute back through nine minutes back, and
 * returns the text of the first one found. An unreachable server ends the search at once with
 * nothing found, even when an older minute has a document. The recorded addresses are then checked
 * for their count and order, newest minute first.
 */
#include "market/minute_document_search.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "market/minute_time.h"
#include "support/scoped_env.h"

namespace pricelet {
namespace {

constexpr std::int64_t kNow = 1388631600;  // 2014-01-02 12:00 in Tokyo

// The address expected for the document of a given minute back from kNow: host, path prefix, the
// minute's start time and ".js".
std::string Url(int minutesBack) {
    return "http://news/json/rates_" + std::to_string(MinuteTime(kNow, minutesBack)) + ".js";
}

// Answers each minute back with the given outcome; every other address has no document.
struct Case {
    const char* name;
    std::map<int, FetchOutcome> answers;
    std::string found;
    int asked;
};

TEST(NewestMinuteDocument, SearchesBackFromThisMinuteAndStopsAtAnUnreachableServer) {
    // MinuteTime counts local minutes, so the zone is fixed to make the addresses predictable.
    const testing::ScopedEnv zone{"TZ", "JST-9"};
    const Case cases[] = {
        {"this minute", {{0, FetchOutcome::kDocument}}, "minute 0", 1},
        {"two back", {{2, FetchOutcome::kDocument}, {3, FetchOutcome::kDocument}}, "minute 2", 3},
        {"the last one searched", {{9, FetchOutcome::kDocument}}, "minute 9", 10},
        {"older than searched", {{10, FetchOutcome::kDocument}}, "", 10},
        {"unreachable", {{0, FetchOutcome::kUnreachable}, {1, FetchOutcome::kDocument}}, "", 1},
        {"unreachable later",
         {{1, FetchOutcome::kUnreachable}, {2, FetchOutcome::kDocument}},
         "",
         2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        const auto download = [&](const std::string& url) {
            asked.push_back(url);
            for (const auto& [back, outcome] : c.answers) {
                if (url == Url(back)) {
                    // The body names its minute, so the found text shows which request answered.
                    return FetchResult{outcome == FetchOutcome::kDocument
                                           ? "minute " + std::to_string(back)
                                           : std::string(),
                                       outcome};
                }
            }
            // Any address not listed in the case answers with no document, and the search moves on
            // to the next older minute.
            return FetchResult{{}, FetchOutcome::kNoDocument};
        };
        EXPECT_EQ(NewestMinuteDocument(download, "http://news", "/json/rates_", kNow), c.found)
            << c.name;
        ASSERT_EQ(asked.size(), static_cast<std::size_t>(c.asked)) << c.name;
        for (std::size_t back = 0; back < asked.size(); ++back) {
            EXPECT_EQ(asked[back], Url(static_cast<int>(back))) << c.name;
        }
    }
}

}  // namespace
}  // namespace pricelet
