/*
 * Checks IniDocument, which parses INI text, answers Value lookups by section and key, and through
 * Set changes a value while keeping the rest of the text. Each test builds a document from a
 * string, calls Set or Value, and compares Text() or the value found. A refused Set must return
 * false and leave the text exactly as it was.
 */
#include <gtest/gtest.h>

#include "settings/ini_document.h"
#include "support/test_document.h"

namespace pricelet {
namespace {

// Plain values lose their surrounding blanks on lookup (see "blanks around names and value"), and
// markers such as quotes, "=", ";", "#" and brackets could be misread. Set must therefore write
// each value so that reading the text again gives back the same bytes.
TEST(IniDocument, ValuesRoundTripExactly) {
    const std::string values[] = {"plain",
                                  "",
                                  " leading",
                                  "trailing\t",
                                  "  both  ",
                                  "\"quoted\"",
                                  "\"",
                                  "\"\"",
                                  "\" half",
                                  "a=b=c",
                                  "; not a comment",
                                  "# nor this",
                                  "[not a section]",
                                  "\xE5\x86\x86 \xE3\x81\x82",
                                  "tab\tinside",
                                  "back\\slash"};
    for (const std::string& value : values) {
        // A fresh empty document for each value keeps the way one value was written from affecting
        // the next.
        IniDocument document("");
        ASSERT_TRUE(document.Set("Setting", "Key", value)) << value;
        const IniDocument reread(document.Text());
        EXPECT_EQ(reread.Value("Setting", "Key"), value) << document.Text();
    }
}

// Line breaks and zero bytes would split or end the line. Keys and sections that hold "=",
// brackets, comment marks or blanks, or that are empty, would be read back as something else.
TEST(IniDocument, RefusesWhatALineCannotHold) {
    const std::string original = "[Setting]\nKey=old\n";
    struct Case {
        const char* what;
        std::string section;
        std::string key;
        std::string value;
    };
    const Case cases[] = {
        {"line feed in value", "Setting", "Key", "a\nKey2=b"},
        {"carriage return in value", "Setting", "Key", "a\rb"},
        {"zero byte in value", "Setting", "Key", std::string("a\0b", 3)},
        {"equals sign in key", "Setting", "K=ey", "v"},
        {"empty key", "Setting", "", "v"},
        {"blank around key", "Setting", " Key", "v"},
        {"key looks like a section", "Setting", "[Key]", "v"},
        {"key looks like a comment", "Setting", ";Key", "v"},
        {"bracket in section", "Set]ting", "Key", "v"},
        {"line break in section", "Set\nting", "Key", "v"},
        {"empty section", "", "Key", "v"},
    };
    for (const Case& c : cases) {
        IniDocument document(original);
        EXPECT_FALSE(document.Set(c.section, c.key, c.value)) << c.what;
        // A refused Set must leave no partial change behind.
        EXPECT_EQ(document.Text(), original) << c.what;
    }
}

TEST(IniDocument, KeepsEverythingElseByteForByte) {
    // A byte order mark, a Windows line end, a line without "=", blanks around
    // "=" and comments.
    IniDocument document(testing::FixtureText("ini_document/written_by_hand.ini"));
    // The section is named in lower case yet the change lands in [Setting], since names match
    // regardless of case. Every other byte, the byte order mark and the \r\n included, must stay
    // as it was read.
    ASSERT_TRUE(document.Set("setting", "lastmarket", "mtgox"));
    EXPECT_EQ(document.Text(),
              "\xEF\xBB\xBF; written by hand\r\n"
              "stray line without equals\n"
              "[Setting]\n"
              "IntervalSecond = 60.000000\n"
              "lastmarket=mtgox\n"
              "\n"
              "[cdbpi_btcusd]\n"
              "# a comment\n"
              "LastPrice=123.450000\n");
}

TEST(IniDocument, AddsKeysAtTheEndOfTheirSectionAndNewSectionsAtTheEnd) {
    // The new key in [A] goes after x=1 but before the blank line that separates it from [B].
    // Because the text ends without a line feed, one is added before the new [C] section.
    IniDocument document("[A]\nx=1\n\n[B]\ny=2");
    ASSERT_TRUE(document.Set("A", "z", "3"));
    ASSERT_TRUE(document.Set("C", "w", "4"));
    EXPECT_EQ(document.Text(), "[A]\nx=1\nz=3\n\n[B]\ny=2\n\n[C]\nw=4\n");

    // An empty text gets a section header followed by the key.
    IniDocument empty("");
    ASSERT_TRUE(empty.Set("Setting", "Key", "v"));
    EXPECT_EQ(empty.Text(), "[Setting]\nKey=v\n");
}

// A `value` of nullopt means the lookup must find nothing.
struct LookupCase {
    const char* what;
    const char* text;
    std::optional<std::string> value;
};

void PrintTo(const LookupCase& c, std::ostream* out) {
    *out << c.what;
}

class IniLookupTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(IniLookupTest, FindsTheValue) {
    EXPECT_EQ(IniDocument(GetParam().text).Value("Setting", "Key"), GetParam().value);
}

// Of two equal keys, the first wins. A key before any section header belongs to no section, and a
// key after a later header belongs to that later section.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniLookupTest,
    ::testing::Values(
        LookupCase{"plain", "[Setting]\nKey=v\n", "v"},
        LookupCase{"blanks around names and value", "  [ Setting ]\n Key = v \n", "v"},
        LookupCase{"names ignore case", "[SETTING]\nkey=v\n", "v"},
        LookupCase{"windows line ends", "[Setting]\r\nKey=v\r\n", "v"},
        LookupCase{"empty value", "[Setting]\nKey=\n", ""},
        LookupCase{"first of two", "[Setting]\nKey=1\nKey=2\n", "1"},
        LookupCase{"other section", "[Other]\nKey=v\n", std::nullopt},
        LookupCase{"key before any section", "Key=v\n[Setting]\n", std::nullopt},
        LookupCase{"commented out", "[Setting]\n;Key=v\n", std::nullopt},
        LookupCase{"key in a later section", "[Setting]\n[Next]\nKey=v\n", std::nullopt},
        LookupCase{"no file", "", std::nullopt}));

}  // namespace
}  // namespace pricelet
