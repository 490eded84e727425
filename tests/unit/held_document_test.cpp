#include "window/held_document.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_page.h"
#include "support/test_document.h"

namespace pricelet {
namespace {

using testing::FakePage;
using testing::FixtureText;

constexpr const char* kUrl = "http://127.0.0.1:18170/software/pricelet/mtgox_btcjpy_1501.php";

std::string InputValue(const HeldDocument& held, const std::string& id) {
    std::string text = "<none>";
    held.GetInputValue(id, text);
    return text;
}

TEST(HeldDocument, ReadsTheServedMarketPageAsTheShownPageWould) {
    const HeldDocument held =
        HeldDocument::Parse(kUrl, FixtureText("held_document/market_page.html"));
    EXPECT_EQ(held.Url(), kUrl);
    std::string text;
    ASSERT_TRUE(held.GetNamedProperty("api_url", "value", text));
    EXPECT_EQ(text, "http://127.0.0.1:18172/api/2/BTCJPY/money/ticker");
    EXPECT_EQ(InputValue(held, "currency_unit"), "円");
    EXPECT_EQ(InputValue(held, "currency_format"), "0");
    EXPECT_EQ(InputValue(held, "ini_index"), "mtgox_btcjpy");
    EXPECT_EQ(InputValue(held, "version"), "1.601");
    EXPECT_EQ(InputValue(held, "currencybtc_currency1"), "1000");
    EXPECT_EQ(InputValue(held, "currencybtc_exchange_currency"), "10000");
    // A cell is there, but has no value; an id the page lacks is not there at all.
    EXPECT_FALSE(held.GetInputValue("last_currency", text));
    EXPECT_FALSE(held.GetNamedProperty("no_such_cell", "value", text));
    EXPECT_FALSE(held.GetNamedProperty("api_url", "colour", text));
}

struct MarkupCase {
    const char* label;
    const char* html;
    const char* id;
    const char* value;  // null: no value to read
};

TEST(HeldDocument, ReadsValuesFromMarkupAsABrowserDoes) {
    const MarkupCase cases[] = {
        {"first of two equal ids", R"(<input id="a" value="1"><input id="a" value="2">)", "a", "1"},
        {"input without value", R"(<input id="a">)", "a", ""},
        {"upper case", R"(<INPUT ID="a" VALUE="up">)", "a", "up"},
        {"unquoted", R"(<input id=a value=plain>)", "a", "plain"},
        {"entities", R"(<input id="a" value="&lt;b&gt; &amp; &#x5186;">)", "a", "<b> & 円"},
        {"after broken markup", R"(<div><p><table><td><b><input id="a" value="late"></i></div>)",
         "a", "late"},
        {"inside a comment", R"(<!-- <input id="a" value="no"> --><span id="b"></span>)", "a",
         nullptr},
        {"textarea", R"(<textarea id="a">typed</textarea>)", "a", "typed"},
        {"a cell", R"(<span id="a">text</span>)", "a", nullptr},
        {"no markup at all", "\xff\xfe garbage \x01", "a", nullptr},
        {"empty", "", "a", nullptr},
    };
    for (const MarkupCase& row : cases) {
        SCOPED_TRACE(row.label);
        const HeldDocument held = HeldDocument::Parse(kUrl, row.html);
        std::string text = "<none>";
        const bool read = held.GetInputValue(row.id, text);
        if (row.value == nullptr) {
            EXPECT_FALSE(read);
            EXPECT_EQ(text, "<none>");
        } else {
            EXPECT_TRUE(read);
            EXPECT_EQ(text, row.value);
        }
    }
}

TEST(HeldDocument, DeeplyNestedMarkupIsReadWithoutExhaustingTheStack) {
    std::string html = R"(<input id="before" value="b">)";
    for (int i = 0; i < 200000; ++i) {
        html += "<div>";
    }
    html += R"(<input id="deep" value="x">)";
    const HeldDocument held = HeldDocument::Parse(kUrl, html);
    // The parser may stop at its depth limit; what came before still reads.
    EXPECT_EQ(InputValue(held, "before"), "b");
}

TEST(HeldDocument, WritesChangeReadsAndAreAppliedLastOneWinsInOrder) {
    HeldDocument held = HeldDocument::Parse(
        kUrl, R"(<input id="in" value="1"><span id="cell"></span><span id="stamp"></span>)");
    held.SetInputValue("in", "2");
    held.SetElementText("cell", "first");
    held.SetInputValue("in", "3");
    held.SetElementHtml("stamp", "<b>a</b>");
    held.SetElementText("cell", "second");
    held.SetElementHtml("cell", "<i>third</i>");
    // Elements the markup lacks may be made by the page's script once shown:
    // their writes wait for it, and until then there is nothing to read.
    held.SetInputValue("made_by_script", "300");
    held.SetElementText("made_by_script_too", "waits");
    EXPECT_EQ(InputValue(held, "in"), "3");
    EXPECT_EQ(InputValue(held, "made_by_script"), "<none>");

    // The shown page records the order of what it is told.
    struct RecordingPage : Page {
        std::vector<std::string> told;
        std::string CurrentUrl() const override { return kUrl; }
        bool GetInputValue(const std::string&, std::string&) const override { return false; }
        bool GetNamedProperty(const std::string&, const std::string&, std::string&) const override {
            return false;
        }
        void Navigate(const std::string&) override {}
        void LoadAgreementPage() override {}
        void SetInputValue(const std::string& id, const std::string& text) override {
            told.push_back("value " + id + "=" + text);
        }
        void SetElementText(const std::string& id, const std::string& text) override {
            told.push_back("text " + id + "=" + text);
        }
        void SetElementHtml(const std::string& id, const std::string& html) override {
            told.push_back("html " + id + "=" + html);
        }
    } page;
    held.ApplyWritesTo(page);
    EXPECT_EQ(page.told, (std::vector<std::string>{
                             "value in=3", "html stamp=<b>a</b>", "html cell=<i>third</i>",
                             "value made_by_script=300", "text made_by_script_too=waits"}));
}

TEST(HeldDocument, ACopyOfTheShownPageAnswersItsProperties) {
    HeldDocument held = HeldDocument::FromProperties(
        kUrl, {{"in", {{"value", "7"}}}, {"link", {{"href", "http://x/"}}}, {"cell", {}}});
    EXPECT_EQ(InputValue(held, "in"), "7");
    std::string text;
    ASSERT_TRUE(held.GetNamedProperty("link", "href", text));
    EXPECT_EQ(text, "http://x/");
    EXPECT_FALSE(held.GetInputValue("cell", text));
    // A cell without a value keeps none.
    held.SetInputValue("cell", "x");
    EXPECT_FALSE(held.GetInputValue("cell", text));
}

TEST(HeldDocument, ValuesTypedOnTheShownPageAreHeldAsWrites) {
    HeldDocument held = HeldDocument::FromProperties(
        kUrl, {{"typed", {{"value", "1"}}}, {"same", {{"value", "2"}}}, {"cell", {}}});
    held.SetElementText("cell", "price");
    held.TakeChangedValues({{"typed", {{"value", "100"}}},
                            {"same", {{"value", "2"}}},
                            {"cell", {{"value", "not an input"}}},
                            {"script_box", {{"value", "555"}}},
                            {"script_cell", {{"class", "result"}}}});
    EXPECT_EQ(InputValue(held, "typed"), "100");
    // Elements the page's script made exist only on the shown page: shown again,
    // the page makes them afresh with its own defaults, so what they showed is
    // held.
    EXPECT_EQ(InputValue(held, "script_box"), "555");
    std::string text;
    EXPECT_TRUE(held.GetNamedProperty("script_cell", "class", text));
    FakePage page;
    page.AddInput("typed", "1");
    page.AddInput("same", "default");
    page.AddCell("cell");
    page.AddInput("script_box", "10");
    held.ApplyWritesTo(page);
    EXPECT_EQ(page.Value("typed"), "100");
    EXPECT_EQ(page.Value("same"), "default");
    EXPECT_EQ(page.Text("cell"), "price");
    EXPECT_EQ(page.Value("script_box"), "555");
}

}  // namespace
}  // namespace pricelet
