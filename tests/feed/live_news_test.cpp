// News from RSS and Atom feeds in place of the simulated news flash.
#include <gtest/gtest.h>
#include <picojson.h>

#include "content/feed_content.h"
#include "live_feed.h"
#include "market/server_paths.h"
#include "news/live_news.h"
#include "news/news_feed_reader.h"
#include "text/time_text.h"

namespace pricelet::feed {
namespace {

using testing::kSecond;
using testing::kStart;
using testing::kStartSeconds;

const char* const kRss = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>BTC速報</title>
  <item><title>ビットコイン、
     最高値を更新</title><link>https://news.example/1</link>
    <pubDate>Wed, 16 Dec 2026 19:20:00 +0900</pubDate></item>
  <item><title>取引所、新規上場を発表</title><pubDate>Wed, 16 Dec 2026 10:25:00 GMT</pubDate></item>
  <item><title>日付のない記事</title></item>
  <item><title>読めない日付</title><pubDate>someday</pubDate></item>
</channel></rss>)";

const char* const kAtom = R"(<?xml version="1.0" encoding="utf-8"?>
<feed xmlns="http://www.w3.org/2005/Atom"><title>Atom</title>
  <entry><title>マイニング報酬の半減期まで残り100日</title>
    <link href="https://atom.example/a"/><updated>2026-12-16T10:00:00Z</updated></entry>
  <entry><title type="html">Fees &amp; blocks</title><updated>2026-12-16T19:26:00+09:00</updated></entry>
</feed>)";

TEST(NewsFeedReader, ReadsRssAndAtomNewestFirst) {
    std::string error;
    const auto rss = ReadNewsFeed(kRss, error);
    ASSERT_TRUE(rss.has_value()) << error;
    ASSERT_EQ(rss->size(), 2u) << "items without a readable date are left out";
    EXPECT_EQ((*rss)[0].title, "取引所、新規上場を発表");
    EXPECT_EQ((*rss)[0].published, kStartSeconds - 146);  // 10:25:00 UTC
    EXPECT_EQ((*rss)[1].title, "ビットコイン、 最高値を更新");
    EXPECT_EQ((*rss)[1].published, kStartSeconds - 446);  // 19:20 in Japan
    EXPECT_EQ((*rss)[1].link, "https://news.example/1");

    const auto atom = ReadNewsFeed(kAtom, error);
    ASSERT_TRUE(atom.has_value()) << error;
    ASSERT_EQ(atom->size(), 2u);
    EXPECT_EQ((*atom)[0].title, "Fees & blocks");
    EXPECT_EQ((*atom)[0].published, kStartSeconds - 86);
    EXPECT_EQ((*atom)[1].link, "https://atom.example/a");
}

TEST(NewsFeedReader, RefusesWhatIsNotAFeedAndExpandsNoOutsideEntity) {
    const struct {
        const char* name;
        std::string xml;
        const char* errorPart;
    } bad[] = {
        {"cut short", std::string(kRss).substr(0, 200), "well-formed"},
        {"html", "<html><body>502</body></html>", "neither RSS nor Atom"},
        {"json", R"({"items":[]})", "well-formed"},
        {"empty", "", "well-formed"},
    };
    for (const auto& c : bad) {
        std::string error;
        EXPECT_FALSE(ReadNewsFeed(c.xml, error).has_value()) << c.name;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.name << ": " << error;
    }
    // Entities could pull a local file into a title or unfold without bound:
    // a feed that declares any is refused, a plain DOCTYPE is not.
    for (const char* entity : {R"(<!ENTITY secret SYSTEM "file:///etc/hostname">)",
                               R"(<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">)"}) {
        const std::string hostile = std::string("<?xml version=\"1.0\"?><!DOCTYPE rss [") + entity +
                                    "]><rss version=\"2.0\"><channel><item><title>x</title>"
                                    "<pubDate>Wed, 16 Dec 2026 10:25:00 GMT</pubDate></item>"
                                    "</channel></rss>";
        std::string error;
        EXPECT_FALSE(ReadNewsFeed(hostile, error).has_value()) << entity;
        EXPECT_NE(error.find("entities"), std::string::npos) << error;
    }
    const std::string plainDoctype =
        R"(<?xml version="1.0"?><!DOCTYPE rss><rss version="2.0"><channel><item>)"
        R"(<title>x</title><pubDate>Wed, 16 Dec 2026 10:25:00 GMT</pubDate></item></channel></rss>)";
    std::string error;
    const auto items = ReadNewsFeed(plainDoctype, error);
    ASSERT_TRUE(items.has_value()) << error;
    EXPECT_EQ(items->size(), 1u);
}

// A feed shaped to make the parser work far beyond its length (one tag of
// 90,000 attributes, within the 1 MiB an answer may have) is refused before
// the parser sees it, instead of holding the poll for many seconds; a tag with
// many attributes in quoted values, comments or CDATA is no such tag.
TEST(LiveNews, AFeedThatWouldTakeTooLongToReadIsRefused) {
    std::string hostile = R"(<?xml version="1.0"?><rss version="2.0"><channel><item)";
    for (int i = 0; i < 90000; ++i) {
        hostile += " a" + std::to_string(i) + "=''";
    }
    hostile +=
        "><title>x</title><pubDate>Wed, 16 Dec 2026 10:25:00 GMT</pubDate></item>"
        "</channel></rss>";
    const std::string afterAQuote = R"(<?xml version="1.0"?><!DOCTYPE rss [<!-- ' -->]>)" +
                                    hostile.substr(hostile.find("<rss")) + "<!-- ' -->";
    for (const std::string& xml : {hostile, afterAQuote}) {
        std::string error;
        EXPECT_FALSE(ReadNewsFeed(xml, error).has_value());
        EXPECT_NE(error.find("too many attributes"), std::string::npos) << error;
    }

    std::string equals;
    for (int i = 0; i < 1000; ++i) {
        equals += "a=b ";
    }
    const std::string harmless =
        R"(<?xml version="1.0"?><!DOCTYPE rss [<!ELEMENT rss ANY> <!-- ' )" + equals +
        R"( -->]><rss version="2.0"><channel><!-- )" + equals + R"( --><item>)" + R"(<title a=")" +
        equals + R"(" b='>'><![CDATA[)" + equals + R"(]]></title>)" +
        "<pubDate>Wed, 16 Dec 2026 10:25:00 GMT</pubDate></item></channel></rss>";
    std::string error;
    const auto items = ReadNewsFeed(harmless, error);
    ASSERT_TRUE(items.has_value()) << error;
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().title, equals.substr(0, equals.size() - 1));
}

TEST(LiveNews, FeedItemsBecomeTheNewsDocumentAndSurviveAFailingFeed) {
    testing::ReplayExchange site;
    site.Answer("/rss.xml", {200, kRss});
    site.Answer("/atom?lang=ja", {200, kAtom});
    testing::ManualClock clock(kStart);
    CurlExchangeHttp http;
    LiveNewsSettings settings;
    settings.urls = {site.Base() + "/rss.xml", site.Base() + "/atom?lang=ja"};
    LiveNews news(settings, http, clock, [] { return 0.0; });
    news.PollDue();

    const std::int64_t minute = MinuteStart(kStartSeconds);
    picojson::value doc;
    ASSERT_EQ(picojson::parse(doc, NewsDocument(news, minute)), "");
    EXPECT_EQ(testing::Number(doc, "count"), 4.0);
    EXPECT_EQ(testing::Text(doc, "0/Title"), "Fees & blocks");
    EXPECT_EQ(testing::Text(doc, "0/Date"), JapanMinuteText(kStartSeconds - 86));
    EXPECT_EQ(testing::Text(doc, "1/Title"), "取引所、新規上場を発表");
    EXPECT_EQ(testing::Text(doc, "3/Title"), "マイニング報酬の半減期まで残り100日");
    // An item is not news before it was published.
    picojson::value earlier;
    ASSERT_EQ(picojson::parse(earlier, NewsDocument(news, kStartSeconds - 1500)), "");
    EXPECT_EQ(testing::Number(earlier, "count"), 1.0);

    // A feed that breaks keeps its last good items, and is asked again only
    // after its period.
    site.Answer("/rss.xml", {200, "<rss><channel><item>"});
    clock.Advance(299 * kSecond);
    news.PollDue();
    EXPECT_EQ(site.Requests("/rss.xml"), 1);
    clock.Advance(kSecond);
    news.PollDue();
    EXPECT_EQ(site.Requests("/rss.xml"), 2);
    ASSERT_EQ(picojson::parse(doc, NewsDocument(news, minute)), "");
    EXPECT_EQ(testing::Number(doc, "count"), 4.0);
}

TEST(LiveNews, TheNewsServerServesFeedNewsInPlaceOfTheSimulatedDesk) {
    testing::ReplayExchange site;
    site.Answer("/rss.xml", {200, kRss});
    testing::ManualClock clock(kStart);
    CurlExchangeHttp http;
    LiveNews news({{site.Base() + "/rss.xml"}, {}, 2000}, http, clock, [] { return 0.0; });
    news.PollDue();
    ServerSettings settings = testing::TestSettings();
    settings.news = &news;
    SimulatedMarket market(7);
    FeedServer server(settings, market, clock);
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    httplib::Client client("127.0.0.1", server.Port(Role::kNews));
    const std::string path =
        std::string(FeedContent::kNewsPrefix) + std::to_string(MinuteStart(kStartSeconds)) + ".js";
    const auto reply = client.Get(path);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_NE(reply->body.find("\\u6700\\u9ad8\\u5024"), std::string::npos) << reply->body;
    const auto list = client.Get(std::string(server_paths::kHotNewsPage));
    ASSERT_TRUE(list);
    EXPECT_NE(list->body.find("取引所、新規上場を発表"), std::string::npos);
    server.Stop();
}

}  // namespace
}  // namespace pricelet::feed
