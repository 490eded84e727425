/*
 * Tests HeldDocument, a copy of a page kept apart from the shown page. It is built by parsing
 * served markup (Parse, FromFetchedPage) or from a property map taken from the shown page
 * (FromProperties). It is read with GetInputValue and GetNamedProperty, and changed by Set calls
 * that are kept as writes and later replayed onto a Page by ApplyWritesTo. Reads are checked
 * against the browser's value rules for each element kind, and bounds are checked on hostile, deep
 * and very large pages, where WhollyRead reports whether everything was kept. TakeChangedValues
 * folds values typed on the shown page back in as writes.
 */
#include "window/held_document.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/fake_page.h"
#include "support/test_document.h"
#include "window/page_copy_bounds.h"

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

// Values come from a fixture page; the unit is read back as UTF-8 text after entity and encoding
// handling.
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
    // A property the element does not carry is a miss even though the element exists.
    EXPECT_FALSE(held.GetNamedProperty("api_url", "colour", text));
}

struct MarkupCase {
    const char* label;
    const char* html;
    const char* id;
    // A null value means the read must fail and leave text alone; an empty string means found but
    // empty.
    const char* value;  // null: no value to read
};

// Each row's markup held, and the value read for its id: none where the row has
// none.
void ExpectReads(std::span<const MarkupCase> cases) {
    for (const MarkupCase& row : cases) {
        SCOPED_TRACE(row.label);
        const HeldDocument held = HeldDocument::Parse(kUrl, row.html);
        // The sentinel proves a failed read does not overwrite the caller's string.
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

TEST(HeldDocument, ReadsValuesFromMarkupAsABrowserDoes) {
    // For duplicate ids the first element wins. An input without a value attribute is found with
    // an empty value, a span has no value at all, and bytes that are not markup yield nothing
    // without failing.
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
    ExpectReads(cases);
}

// The value property a browser gives each element the program may read, for
// the markup the page was served with.
TEST(HeldDocument, ValuesFollowTheBrowsersValueRules) {
    // 300 nested divs, so the input sits deeper than 256 levels and must still be found.
    std::string nested;
    for (int i = 0; i < 300; ++i) {
        nested += "<div>";
    }
    nested += R"(<input id="a" value="below">)";
    // Text, password and unknown-typed inputs drop CR and LF, including those written as entities,
    // while hidden inputs normalise CRLF to LF. url and email are trimmed, and number keeps only a
    // valid number, else empty. color is lower-cased or falls back to #000000. checkbox and radio
    // default to "on" but keep a given value as written, and file always reads empty.
    const MarkupCase cases[] = {
        {"text input loses its line breaks", "<input id=\"a\" value=\"1\n2\r\n3&#10;4&#13;5\">",
         "a", "12345"},
        {"input of unknown type is a text input", "<input id=a type=fancy value=\"x\ny\">", "a",
         "xy"},
        {"password too", "<input id=a type=password value=\"p\nw\">", "a", "pw"},
        {"hidden input keeps them", "<input id=a type=hidden value=\"1\r\n2\">", "a", "1\n2"},
        {"url input is trimmed", "<input id=a type=url value=\" http://x/\n \">", "a", "http://x/"},
        {"email input is trimmed", "<input id=a type=EMAIL value=\" a@b\t\">", "a", "a@b"},
        {"number input keeps a number", "<input id=a type=number value=\"-1.5e3\">", "a", "-1.5e3"},
        {"number input drops what is not one", "<input id=a type=number value=\"12abc\">", "a", ""},
        {"number input without digits", "<input id=a type=number value=\"1.\">", "a", ""},
        {"colour input lower case", "<input id=a type=color value=\"#ABCdef\">", "a", "#abcdef"},
        {"colour input that is not one", "<input id=a type=color value=\"red\">", "a", "#000000"},
        {"checkbox without value", "<input id=a type=checkbox checked>", "a", "on"},
        {"radio without value", "<input id=a type=RADIO>", "a", "on"},
        {"checkbox with value", "<input id=a type=checkbox value=\"yes\n\">", "a", "yes\n"},
        {"file input never shows its value", "<input id=a type=file value=\"x\">", "a", ""},
        {"button", "<button id=a value=\"go\">label</button>", "a", "go"},
        {"button without value", "<button id=a>label</button>", "a", ""},
        {"textarea drops its first line break", "<textarea id=a>\nfirst\nsecond</textarea>", "a",
         "first\nsecond"},
        {"textarea drops only one", "<textarea id=a>\r\n\r\nx</textarea>", "a", "\nx"},
        {"textarea with entities", "<textarea id=a>&lt;b&gt; &amp;</textarea>", "a", "<b> &"},
        {"select: its selected option",
         R"(<select id=a><option>1<option selected value=v>2</select>)", "a", "v"},
        {"select: the last selected wins",
         R"(<select id=a><option selected>1</option><option selected>2</option></select>)", "a",
         "2"},
        {"select: else its first option, white space collapsed",
         "<select id=a><option>  one\n two </option><option>three</option></select>", "a",
         "one two"},
        {"select: the first that is not disabled",
         R"(<select id=a><option disabled>1</option><option>2</option></select>)", "a", "2"},
        {"select in groups",
         R"(<select id=a><optgroup label=g><option value=x>1</option></optgroup></select>)", "a",
         "x"},
        {"multiple select with none chosen", R"(<select id=a multiple><option>1</option></select>)",
         "a", ""},
        {"multiple select: the first chosen",
         R"(<select id=a multiple><option>1<option selected>2<option selected>3</select>)", "a",
         "2"},
        {"select without options", R"(<select id=a></select>)", "a", ""},
        {"option: its text", "<select><option id=a> x\ty </option></select>", "a", "x y"},
        {"lone surrogate", R"(<input id=a value="1&#xD800;2">)", "a",
         "1\xEF\xBF\xBD"
         "2"},
        {"zero", R"(<input id=a value="1&#0;2">)", "a",
         "1\xEF\xBF\xBD"
         "2"},
        {"beyond Unicode", R"(<input id=a value="1&#x110000;2">)", "a",
         "1\xEF\xBF\xBD"
         "2"},
        {"as windows-1252", R"(<input id=a value="&#x80;&#150;">)", "a",
         "\xE2\x82\xAC\xE2\x80\x93"},
        {"below 256 levels of nesting", nested.c_str(), "a", "below"},
    };
    // A textarea drops just one leading line break. A select reads its last selected option, else
    // its first enabled one, with whitespace collapsed; a multiple select reads its first selected
    // option or empty. Numeric references to zero, a surrogate or beyond U+10FFFF become the
    // replacement character, and references in 0x80–0x9F map through windows-1252 as HTML
    // specifies.
    ExpectReads(cases);
}

// A page may be built to make a parser work far more than its length: one tag
// of 80,000 attributes took libxml2 35 s. The held page reads it within its
// bound and keeps what came before.
TEST(HeldDocument, AHostilePageIsReadWithinItsBound) {
    // One p tag with 80,000 attributes sits between two inputs. Only the earlier input is
    // asserted, since the bound may drop everything after the tag.
    std::string html = R"(<input id="before" value="b"><p id="many")";
    for (int i = 0; i < 80000; ++i) {
        html += " a" + std::to_string(i);
    }
    html += R"(><input id="after" value="c">)";
    const HeldDocument held = HeldDocument::Parse(kUrl, html);
    EXPECT_EQ(InputValue(held, "before"), "b");
}

TEST(HeldDocument, ElementsBeyondTheBoundAreNotHeld) {
    std::string html = R"(<input id="first" value="1">)";
    // The first input plus kMaxElements b elements already exceed the bound, so the input after
    // them falls outside it.
    for (std::size_t i = 0; i < HeldDocument::kMaxElements; ++i) {
        html += "<b></b>";
    }
    html += R"(<input id="late" value="2">)";
    const HeldDocument held = HeldDocument::Parse(kUrl, html);
    EXPECT_EQ(InputValue(held, "first"), "1");
    EXPECT_EQ(InputValue(held, "late"), "<none>");
    EXPECT_FALSE(held.WhollyRead());
    // A small page within the bound reports being wholly read, so the false above comes from the
    // bound and not from Parse always reporting false.
    EXPECT_TRUE(HeldDocument::Parse(kUrl, R"(<input id="first" value="1">)").WhollyRead());
}

// A fetched page is held as the browser shows it: at the address the fetch
// ended at, in the encoding the browser decides, a server's error page
// included; where the browser shows its own error page, nothing is held.
TEST(HeldDocument, AFetchedPageIsHeldAsTheBrowserShowsIt) {
    const std::string unit = R"(<input id="currency_unit" value="ドル">)";
    struct Row {
        const char* label;
        FetchedPage page;
        const char* url;  // null: the browser's own error page
        const char* unit;
    };
    // Every fetch ends at the same moved address, standing for a redirect's final URL; the outcome
    // defaults to a delivered document.
    const auto fetched = [](long status, const char* type, std::string bytes,
                            FetchOutcome outcome = FetchOutcome::kDocument) {
        return FetchedPage{"http://127.0.0.1/moved.php", status, type, std::move(bytes), outcome};
    };
    // Whether a page is held depends on the outcome and body, not on the status: 500 and 404 with
    // a body are held. An empty 200 is held with nothing in it, and text/plain is held but yields
    // no input. A 404 without a body, no answer and a cut answer hold nothing.
    const Row rows[] = {
        {"a page", fetched(200, "text/html", unit), "http://127.0.0.1/moved.php", "ドル"},
        {"a Shift_JIS page",
         fetched(200, "text/html; charset=Shift_JIS",
                 "<input id=currency_unit value=\"\x83\x68\x83\x8B\">"),
         "http://127.0.0.1/moved.php", "ドル"},
        {"a server's error page", fetched(500, "text/html", unit), "http://127.0.0.1/moved.php",
         "ドル"},
        {"a missing page with a body", fetched(404, "text/html", unit),
         "http://127.0.0.1/moved.php", "ドル"},
        {"an empty page", fetched(200, "text/html", ""), "http://127.0.0.1/moved.php", nullptr},
        {"plain text", fetched(200, "text/plain", unit), "http://127.0.0.1/moved.php", nullptr},
        {"an error without a body", fetched(404, "text/html", ""), nullptr, nullptr},
        {"no answer", fetched(0, "", "", FetchOutcome::kUnreachable), nullptr, nullptr},
        {"a cut answer", fetched(0, "", "", FetchOutcome::kNoDocument), nullptr, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::optional<HeldDocument> held = HeldDocument::FromFetchedPage(row.page);
        // ASSERT stops the row here, so the dereferences below only run when a page is held.
        ASSERT_EQ(held.has_value(), row.url != nullptr);
        if (!held) {
            continue;
        }
        EXPECT_EQ(held->Url(), row.url);
        std::string text = "<none>";
        EXPECT_EQ(held->GetInputValue("currency_unit", text), row.unit != nullptr);
        if (row.unit != nullptr) {
            EXPECT_EQ(text, row.unit);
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
    // Writes are interleaved across ids and kinds so the replay order below can show how they are
    // merged.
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
    // Reads see writes at once, before anything is applied to a shown page.
    EXPECT_EQ(InputValue(held, "in"), "3");
    // A write to an unknown id is kept for replay but creates nothing to read.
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
    // Each id keeps one write, its last one, so cell's text writes give way to its HTML. Ids are
    // replayed in the order of their last write: in (3rd call), stamp (4th), cell (6th), then the
    // two ids the markup lacks.
    EXPECT_EQ(page.told, (std::vector<std::string>{
                             "value in=3", "html stamp=<b>a</b>", "html cell=<i>third</i>",
                             "value made_by_script=300", "text made_by_script_too=waits"}));
}

TEST(HeldDocument, ACopyOfTheShownPageAnswersItsProperties) {
    // Each id maps to its properties; cell has none, so it behaves as an element without a value.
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
    // Only typed differs from the held value, so it becomes a write, while same does not. A value
    // reported for cell does not displace its text write. The unknown script_box and script_cell
    // ids are added as new elements with their properties.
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
    // same was unchanged, so no write reaches it and the page keeps its own default.
    EXPECT_EQ(page.Value("same"), "default");
    EXPECT_EQ(page.Text("cell"), "price");
    EXPECT_EQ(page.Value("script_box"), "555");
}

// The held page outlives the window: three million ids must not become three
// million entries in the tray program, whether the page was read from its
// markup, handed over by the shown page or grown copy after copy by its script.
TEST(HeldDocument, APageOfManyIdsIsHeldOnlyWithinTheBoundsOfACopy) {
    // Ids are a prefix plus a 7-digit zero-padded number, so ids with one prefix sort in numeric
    // order.
    const auto idOf = [](const char* prefix, std::size_t n) {
        char id[32];
        std::snprintf(id, sizeof id, "%s%07zu", prefix, n);
        return std::string(id);
    };
    // Three times the copy bound, fed both as markup and as a property map.
    const std::size_t many = 3 * kMaxCopiedElements;
    std::string html;
    ElementProperties copy;
    for (std::size_t i = 0; i < many; ++i) {
        html += "<input id=\"" + idOf("e", i) + "\" value=\"v\">";
        copy[idOf("e", i)] = {{"value", "v"}};
    }
    const HeldDocument fromMarkup = HeldDocument::Parse(kUrl, html);
    const HeldDocument fromCopy = HeldDocument::FromProperties(kUrl, copy);
    for (const HeldDocument* held : {&fromMarkup, &fromCopy}) {
        EXPECT_EQ(InputValue(*held, idOf("e", 0)), "v");
        // The last id inside the bound is held and the first one past it is not, for both ways of
        // building.
        EXPECT_EQ(InputValue(*held, idOf("e", kMaxCopiedElements - 1)), "v");
        EXPECT_EQ(InputValue(*held, idOf("e", kMaxCopiedElements)), "<none>");
        EXPECT_FALSE(held->WhollyRead());
    }

    // A page's script making new elements copy after copy: they join only while
    // there is room, and what does not join leaves no write behind either.
    HeldDocument grown = HeldDocument::FromProperties(kUrl, {{"in", {{"value", "1"}}}});
    // The original in takes one slot of the bound, and each round adds a quarter bound of new ids.
    // The checks put the limit inside round 3: r3-'s index perCopy-2 is still held, while r4-'s
    // first id is not.
    const std::size_t perCopy = kMaxCopiedElements / 4;
    for (int round = 0; round < 8; ++round) {
        ElementProperties fresh = {{"in", {{"value", "1"}}}};
        for (std::size_t i = 0; i < perCopy; ++i) {
            fresh[idOf(("r" + std::to_string(round) + "-").c_str(), i)] = {{"value", "made"}};
        }
        grown.TakeChangedValues(fresh);
    }
    EXPECT_EQ(InputValue(grown, idOf("r0-", 0)), "made");
    EXPECT_EQ(InputValue(grown, idOf("r3-", perCopy - 2)), "made");
    EXPECT_EQ(InputValue(grown, idOf("r4-", 0)), "<none>");
    EXPECT_EQ(InputValue(grown, idOf("r7-", perCopy - 1)), "<none>");
    EXPECT_FALSE(grown.WhollyRead());
    FakePage page;
    page.AddInput(idOf("r0-", 0), "default");
    page.AddInput(idOf("r7-", 0), "default");
    grown.ApplyWritesTo(page);
    EXPECT_EQ(page.Value(idOf("r0-", 0)), "made");
    // An id turned away for lack of room left no write behind, so the page keeps its default.
    EXPECT_EQ(page.Value(idOf("r7-", 0)), "default");
}

}  // namespace
}  // namespace pricelet
