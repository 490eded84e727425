// The pieces the documents and pages are made of.
#include <gtest/gtest.h>
#include <picojson.h>

#include <cmath>
#include <fstream>
#include <vector>

#include "content/releases.h"
#include "prices/simulated_market.h"
#include "serving/feed_options.h"
#include "serving/feed_server.h"
#include "serving/request_log.h"
#include "text/json_writer.h"
#include "text/page_template.h"
#include "text/shift_jis.h"
#include "text/time_text.h"

namespace pricelet::feed {
namespace {

TEST(JsonQuoted, EscapesEverythingOutsideAscii) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nfeed\ttab\x01", "\"line\\nfeed\\ttab\\u0001\""},
        {"円", "\"\\u5186\""},
        {"\xF0\x9F\x98\x80", "\"\\ud83d\\ude00\""},  // outside the BMP: a surrogate pair
        {"bad\xFFtext", "\"bad\\ufffdtext\""},       // not UTF-8
        {"cut\xE5\x86", "\"cut\\ufffd\""},           // sequence cut short
        {"\xC0\xAF", "\"\\ufffd\""},                 // overlong "/"
        // One replacement for each broken sequence, however it breaks.
        {"\xED\xA0\x80x", "\"\\ufffdx\""},    // a surrogate
        {"\xF4\x90\x80\x80", "\"\\ufffd\""},  // beyond U+10FFFF
        {"\xE5z", "\"\\ufffdz\""},            // a lead byte alone near the end: the rest is kept
        {"\xF8\x88", "\"\\ufffd\\ufffd\""},   // no lead byte at all
        {std::string("nul\0byte", 8), "\"nul\\u0000byte\""},  // a zero byte is text
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(JsonQuoted(text), quoted);
        picojson::value value;
        // Matching the expected text is not enough: each output must also parse with picojson, so
        // an escape that only looks right still fails. ASSERT stops the loop at the first quoted
        // text that does not parse.
        ASSERT_EQ(picojson::parse(value, quoted), "") << quoted;
    }
}

// The columns are value, decimals, FixedText and GroupedText. 999.995 at two decimals carries into
// a new digit and a new group (1000.00, then 1,000.00). -0.0001 rounds to zero and drops its sign,
// and NaN gives plain 0 whatever the decimals.
TEST(NumberTexts, FixedAndGroupedIgnoreTheLocale) {
    const std::vector<std::tuple<double, int, std::string, std::string>> cases{
        {99009.2596, 2, "99009.26", "99,009.26"},
        {1234567.0, 0, "1234567", "1,234,567"},
        {999.995, 2, "1000.00", "1,000.00"},
        {-1234.5, 1, "-1234.5", "-1,234.5"},
        {-0.0001, 2, "0.00", "0.00"},
        {0.5, 3, "0.500", "0.500"},
        {NAN, 2, "0", "0"},
    };
    for (const auto& [value, decimals, fixed, grouped] : cases) {
        EXPECT_EQ(FixedText(value, decimals), fixed) << value;
        EXPECT_EQ(GroupedText(value, decimals), grouped) << value;
    }
}

TEST(NumberTexts, FixedTextIsAWholeNumberTextForEveryDouble) {
    // Far beyond any price, but a writer that cannot hold the text must not
    // hand out whatever its buffer held.
    const std::vector<std::pair<double, int>> cases{
        {1e60, 4},     {-1e60, 2}, {1.7976931348623157e308, 8}, {-1.7976931348623157e308, 0},
        {4.9e-324, 2}, {1e22, 5},  {123456789012345678.0, 3},
    };
    // Every extreme double must give a nonempty text of sign, digits and point, with exactly
    // `decimals` digits after the point. The text must parse back to the same value, and the
    // grouped form may add only commas.
    for (const auto& [value, decimals] : cases) {
        const std::string text = FixedText(value, decimals);
        SCOPED_TRACE(text.substr(0, 80));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos);
        const std::size_t point = text.find('.');
        // Both sides of the comparison depend on decimals. With zero decimals it checks that no
        // point was found (npos on both sides). Otherwise it counts the digits after the point:
        // "12.3456" with decimals 4 gives 7 - 2 - 1 = 4.
        EXPECT_EQ(decimals == 0 ? std::string::npos : text.size() - point - 1,
                  decimals == 0 ? point : static_cast<std::size_t>(decimals));
        picojson::value parsed;
        ASSERT_EQ(picojson::parse(parsed, text), "");
        // A subnormal such as 4.9e-324 prints as zeros at any of these decimals, so any value
        // below 1e-300 is expected to parse back as 0.0.
        EXPECT_DOUBLE_EQ(parsed.get<double>(), std::abs(value) < 1e-300 ? 0.0 : value);
        const std::string grouped = GroupedText(value, decimals);
        EXPECT_EQ(grouped.find_first_not_of("-0123456789.,"), std::string::npos);
    }
    // The writer's Fixed and Significant must keep the whole document valid JSON even for
    // magnitudes like 1e60 and -1e300 at forty significant digits.
    JsonWriter json;
    json.BeginObject().Key("rate_float").Fixed(1e60, 4).Key("r").Significant(-1e300, 40);
    json.EndObject();
    picojson::value document;
    EXPECT_EQ(picojson::parse(document, json.Text()), "") << json.Text();
}

// Members keep the order they were written in ("b" before "a"), and commas fall only between
// siblings. An empty nested object prints as {}. Significant with 8 keeps eight significant
// digits, so 0.0066948053123 becomes 0.0066948053.
TEST(JsonWriter, KeepsMemberOrderAndPlacesCommas) {
    JsonWriter json;
    json.BeginObject().Key("b").Integer(1).Key("a").BeginArray().Fixed(1.5, 1).String("x");
    json.BeginObject().EndObject().EndArray().Key("c").Significant(0.0066948053123, 8).EndObject();
    EXPECT_EQ(json.Text(), R"({"b":1,"a":[1.5,"x",{}],"c":0.0066948053})");
}

// Double braces insert text with all five of < & " ' > replaced by entities, while triple braces
// insert it raw. A name with no value, or an opening marker that never closes, throws
// TemplateError instead of rendering.
TEST(RenderTemplate, FillsEscapesAndRefusesUnknownNames) {
    EXPECT_EQ(RenderTemplate("<p>{{a}}</p>{{{b}}}", {{"a", "<&\"'>"}, {"b", "<br>"}}),
              "<p>&lt;&amp;&quot;&#39;&gt;</p><br>");
    EXPECT_THROW(RenderTemplate("{{missing}}", {}), TemplateError);
    EXPECT_THROW(RenderTemplate("{{open", {{"open", "x"}}), TemplateError);
}

// Characters the encoding holds become their bytes. A character it lacks, a stray byte, or a
// sequence cut short at the end each becomes a single question mark, not one per byte.
TEST(ShiftJis, OneQuestionMarkForEachCharacterItLacks) {
    const std::pair<std::string, std::string> cases[] = {
        {"100.00\xE3\x83\x89", "100.00\x83\x68"},  // ド
        {"a\xF0\x9F\x98\x80z", "a?z"},             // an emoji, four bytes
        {"\xE5\x86\x86", "\x89\x7E"},              // 円
        {"a\xFFz\xE3\x83", "a?z?"},                // a stray byte; a cut sequence
    };
    for (const auto& [utf8, expected] : cases) {
        EXPECT_EQ(ShiftJisOf(utf8), expected) << utf8;
    }
}

TEST(TimeTexts, JapanTimeAndIndexForms) {
    const std::int64_t t = 1797414658;  // 2026-12-16 09:50:58 UTC
    // Japan time is UTC plus nine hours: 09:50:58 UTC becomes 18:50, with the seconds dropped.
    EXPECT_EQ(JapanMinuteText(t), "2026/12/16 18:50");
    EXPECT_EQ(IndexUpdatedText(t), "Dec 16, 2026 09:50:58 UTC");
    EXPECT_EQ(IndexIsoText(t), "2026-12-16T09:50:58+00:00");
    EXPECT_EQ(IndexUkText(t), "Dec 16, 2026 at 09:50 GMT");
    EXPECT_EQ(JapanMinuteText(1797433200), "2026/12/17 00:00");  // midnight in Japan
    // MinuteStart floors to the minute: 1797414658 loses its 58 seconds to give 1797414600. -1
    // goes down to -60 rather than toward zero.
    EXPECT_EQ(MinuteStart(t), 1797414600);
    EXPECT_EQ(MinuteStart(-1), -60);
}

// A four-part version gets a label, while a three-part version gets empty text. The newest entry
// of Releases() must be the one labelled "1.60 build 1".
TEST(Releases, LabelsNameThePressReleases) {
    EXPECT_EQ(ReleaseLabel("1.6.0.1"), "1.60 build 1");
    EXPECT_EQ(ReleaseLabel("1.6.0"), "");
    EXPECT_EQ(ReleaseLabel(Releases().back().version), "1.60 build 1");
}

// Any byte that could split or forge a line (space, newline, backslash, ESC, BEL) is written as
// \xNN. A path carrying a fake second entry therefore stays inside one log line, which ends with
// the duration in microseconds.
TEST(RequestLogLine, OneLineWhateverThePath) {
    EXPECT_EQ(RequestLogLine("news", "GET", "/json/a.js", 200, 1234, 56),
              "news GET /json/a.js 200 1234 56us\n");
    EXPECT_EQ(RequestLogLine("vendor", "GET", "/a b\nvendor GET /forged\\", 404, 0, 1),
              "vendor GET /a\\x20b\\x0avendor\\x20GET\\x20/forged\\x5c 404 0 1us\n");
    // The method is whatever the first word of a malformed request line was:
    // a terminal escape there must not reach the terminal that shows the log.
    EXPECT_EQ(RequestLogLine("mtgox", "\x1b[2J\x1b]0;x\x07 G\nET", "/", 400, 0, 1),
              "mtgox \\x1b[2J\\x1b]0;x\\x07\\x20G\\x0aET / 400 0 1us\n");
}

// The market is a pure function of seed and time: equal seeds agree at every sampled time and a
// different seed differs. BtcChina has no usd price, an unknown currency has no rate, and jpy is
// exactly 1 per yen.
TEST(SimulatedMarket, SameSeedSameMarketOtherSeedOtherMarket) {
    const SimulatedMarket a(1), b(1), c(2);
    for (const double t : {0.0, 1.5e9, 1797414658.0}) {
        EXPECT_EQ(a.BtcPrice(Exchange::kMtGox, "usd", t), b.BtcPrice(Exchange::kMtGox, "usd", t));
        EXPECT_NE(a.BtcPrice(Exchange::kMtGox, "usd", t), c.BtcPrice(Exchange::kMtGox, "usd", t));
        EXPECT_EQ(a.UnitsPerYen("eur", t), b.UnitsPerYen("eur", t));
    }
    EXPECT_FALSE(a.BtcPrice(Exchange::kBtcChina, "usd", 0).has_value());
    EXPECT_FALSE(a.UnitsPerYen("xyz", 0).has_value());
    EXPECT_EQ(a.UnitsPerYen("jpy", 0), 1.0);
}

// Volatility here is the population standard deviation of 730 daily log returns, with the mean and
// the variance each summed as terms already divided by the count. It must lie between 1% and 7%.
TEST(SimulatedMarket, MovesLikeBitcoinWithoutJumps) {
    const SimulatedMarket market(1);
    const double start = 1.7e9;
    // Daily returns over two years: a few percent, as Bitcoin's are.
    std::vector<double> daily;
    for (int d = 0; d < 730; ++d) {
        const double p0 = *market.BtcPrice(Exchange::kIndex, "jpy", start + d * 86400.0);
        const double p1 = *market.BtcPrice(Exchange::kIndex, "jpy", start + (d + 1) * 86400.0);
        daily.push_back(std::log(p1 / p0));
    }
    double mean = 0, square = 0;
    for (const double r : daily) {
        mean += r / daily.size();
    }
    for (const double r : daily) {
        square += (r - mean) * (r - mean) / daily.size();
    }
    const double volatility = std::sqrt(square);
    EXPECT_GT(volatility, 0.01);
    EXPECT_LT(volatility, 0.07);
    // From one second to the next the price moves, but by little.
    int moved = 0;
    // Over 600 consecutive seconds no step may exceed 0.3%, yet more than 590 steps must change
    // the price at all. The path is therefore continuous but not flat.
    for (int s = 0; s < 600; ++s) {
        const double p0 = *market.BtcPrice(Exchange::kCoinDesk, "usd", start + s);
        const double p1 = *market.BtcPrice(Exchange::kCoinDesk, "usd", start + s + 1);
        EXPECT_LT(std::abs(p1 / p0 - 1), 0.003);
        moved += p1 != p0;
    }
    EXPECT_GT(moved, 590);
    // The level stays in a believable range over years.
    for (int y = 0; y < 10; ++y) {
        const double usd = *market.BtcPrice(Exchange::kCoinDesk, "usd", start + y * 3.15e7);
        EXPECT_GT(usd, 30000.0);
        EXPECT_LT(usd, 300000.0);
    }
}

TEST(AddressesFor, PagesNameAnAddressTheProgramCanReach) {
    const std::array<int, 5> ports{1, 2, 3, 4, 5};
    const std::vector<std::pair<std::string, std::string>> cases{
        {"127.0.0.1", "http://127.0.0.1:1"}, {"127.0.0.2", "http://127.0.0.2:1"},
        {"0.0.0.0", "http://127.0.0.1:1"},  // a wildcard is reached on loopback
        {"::1", "http://[::1]:1"},           {"::", "http://[::1]:1"},
    };
    for (const auto& [bind, vendor] : cases) {
        const FeedAddresses at = AddressesFor(bind, ports);
        EXPECT_EQ(at.vendor, vendor) << bind;
        EXPECT_TRUE(at.coindesk.ends_with(":5")) << bind;
    }
}

TEST(FeedOptions, DefaultsAreTheEndpointsOfTheBuild) {
    std::string error;
    const auto options = ParseOptions({}, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->mode, FeedMode::kServe);
    EXPECT_EQ(options->server.bindAddress, "127.0.0.1");
    EXPECT_EQ(options->server.ports, (std::array<int, 5>{18170, 18171, 18172, 18173, 18174}));
    EXPECT_EQ(options->server.newestVersion, "1.601");
    EXPECT_TRUE(options->server.requestLog);
    EXPECT_FALSE(options->server.faultControl);
    EXPECT_TRUE(options->server.faults.Empty());
}

// The file sets news-port to 20001, but the command line's 20002 wins even though it comes before
// --config. "quiet = yes" turns the request log off, and the file's seed and newest-version are
// taken as given.
TEST(FeedOptions, CommandLineOverridesTheConfigFile) {
    const auto file = std::filesystem::temp_directory_path() / "pricelet-feed-options-test.conf";
    std::ofstream(file) << "# feed for the demo\nseed = 42\nnews-port = 20001\nquiet = yes\n"
                           "newest-version = 1.602\n";
    std::string error;
    const auto options = ParseOptions(
        {"export", "/tmp/out", "--news-port=20002", "--config", file.string(), "--minutes", "5"},
        error);
    std::filesystem::remove(file);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(options->mode, FeedMode::kExport);
    EXPECT_EQ(options->exportDir, "/tmp/out");
    EXPECT_EQ(options->exportMinutes, 5);
    EXPECT_EQ(options->server.seed, 42u);
    EXPECT_EQ(options->server.ports[RoleIndex(Role::kNews)], 20002);
    EXPECT_FALSE(options->server.requestLog);
    EXPECT_EQ(options->server.newestVersion, "1.602");
}

// A fault plan or fault control is accepted only on a loopback bind. Any other address, including
// a name that merely begins like a loopback number, is refused with an error mentioning loopback.
TEST(FeedOptions, FaultsStayOnLoopback) {
    const auto file = std::filesystem::temp_directory_path() / "pricelet-feed-options-plan.txt";
    std::ofstream(file) << "404 /v1/bpi/currentprice/USD.json\n";
    std::string error;
    const auto local = ParseOptions({"--faults", file.string()}, error);
    ASSERT_TRUE(local.has_value()) << error;
    EXPECT_FALSE(local->server.faults.Empty());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bind", "0.0.0.0", "--faults", file.string()},
          std::vector<std::string>{"--bind", "192.168.1.2", "--fault-control"},
          // A name that starts like a loopback number may resolve anywhere.
          std::vector<std::string>{"--bind", "127.0.0.1.example.com", "--fault-control"},
          std::vector<std::string>{"--bind", "127.attacker.example", "--faults", file.string()}}) {
        error.clear();
        EXPECT_FALSE(ParseOptions(args, error).has_value()) << args[1];
        EXPECT_NE(error.find("loopback"), std::string::npos) << error;
    }
    std::filesystem::remove(file);
}

// A public address replaces the bind address in NamedAddress; without one, the bind address is
// named. An empty value, or one holding a path, quote, space or user part, is refused with an
// error naming the option.
TEST(FeedOptions, APublicAddressIsAHostAndNothingMore) {
    std::string error;
    const auto options = ParseOptions({"--public-address", "prices.example"}, error);
    ASSERT_TRUE(options.has_value()) << error;
    EXPECT_EQ(NamedAddress(options->server), "prices.example");
    EXPECT_EQ(NamedAddress(ParseOptions({"--bind", "127.0.0.2"}, error)->server), "127.0.0.2");
    for (const std::string bad : {"", "host/path", "host\"onmouseover", "a b", "user@host"}) {
        error.clear();
        EXPECT_FALSE(ParseOptions({"--public-address", bad}, error).has_value()) << bad;
        EXPECT_NE(error.find("--public-address"), std::string::npos) << error;
    }
}

// Each bad file is refused with a message that names where it failed. The cases are a line without
// "=", a threads value of 999 refused under the --threads rule, a file naming another config, and
// a quiet value that is neither on nor off.
TEST(FeedOptions, ConfigFileErrorsNameTheLine) {
    const auto file = std::filesystem::temp_directory_path() / "pricelet-feed-options-bad.conf";
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"seed = 1\nports 5\n", "line 2: expected name = value"},
             {"seed = 1\nthreads = 999\n", "line 2: --threads"},
             {"config = other.conf\n", "cannot name another"},
             {"quiet = perhaps\n", "line 1: quiet is on or off"}}) {
        std::ofstream(file) << text;
        std::string error;
        EXPECT_FALSE(ParseOptions({"--config", file.string()}, error).has_value()) << text;
        EXPECT_NE(error.find(message), std::string::npos) << error;
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace pricelet::feed
