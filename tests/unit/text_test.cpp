/*
 * Checks the UTF-8 helpers in common/text.h: lossy decoding of raw bytes, counting code points,
 * cutting a prefix by code points without splitting one, and lowering ASCII letters only. The two
 * parameterised suites print each case through its own PrintTo, so a failure names the case
 * instead of dumping bytes.
 */
#include <gtest/gtest.h>

#include "common/text.h"

namespace pricelet {
namespace {

using namespace std::string_literals;

// Each rejected piece of input appears as one copy of this sequence in the expected text, so the
// cases below can be read by counting copies.
const std::string kFffd = "\xEF\xBF\xBD";

struct DecodeCase {
    const char* what;
    std::string bytes;
    std::string text;
};

// gtest finds this through argument-dependent lookup and prints the case by its what field rather
// than its raw bytes.
void PrintTo(const DecodeCase& c, std::ostream* out) {
    *out << c.what;
}

class DecodeUtf8LossyTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeUtf8LossyTest, DecodesAsExpected) {
    const DecodeCase& c = GetParam();
    EXPECT_EQ(DecodeUtf8Lossy(c.bytes), c.text) << c.what;
}

// Two kinds of rejection show here. A sequence cut short, at the end or before an ASCII byte,
// costs a single replacement. Overlong, surrogate and out-of-range sequences cost one replacement
// per byte. A zero byte ends the text, so the s literals are needed to keep the zero inside the
// std::string.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8LossyTest,
    ::testing::Values(DecodeCase{"ascii", "price 123.45", "price 123.45"},
                      DecodeCase{"japanese and emoji", "\xE5\x86\x86 \xF0\x9F\x98\x80",
                                 "\xE5\x86\x86 \xF0\x9F\x98\x80"},
                      DecodeCase{"stops at the first zero byte", "ab\0cd"s, "ab"},
                      DecodeCase{"zero byte first", "\0abc"s, ""},
                      // Shift_JIS for "円" (0x89 0x7E): a stray continuation byte, then "~".
                      DecodeCase{"shift_jis yen", "\x89\x7E", kFffd + "~"},
                      DecodeCase{"lone continuation bytes", "\x80\xBF", kFffd + kFffd},
                      DecodeCase{"truncated at the end", "a\xE5\x86", "a" + kFffd},
                      DecodeCase{"truncated in the middle", "\xE5\x86z", kFffd + "z"},
                      DecodeCase{"overlong slash", "\xC0\xAF", kFffd + kFffd},
                      DecodeCase{"overlong three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
                      DecodeCase{"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
                      DecodeCase{"beyond U+10FFFF", "\xF4\x90\x80\x80",
                                 kFffd + kFffd + kFffd + kFffd},
                      DecodeCase{"invalid lead bytes", "\xFE\xFF", kFffd + kFffd},
                      DecodeCase{"largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}));

TEST(Utf8Length, CountsCodePoints) {
    EXPECT_EQ(Utf8Length(""), 0u);
    EXPECT_EQ(Utf8Length("abc"), 3u);
    EXPECT_EQ(Utf8Length("\xE5\x86\x86\xF0\x9F\x98\x80x"), 3u);
}

struct PrefixCase {
    std::string text;
    std::size_t maxChars;
    std::string prefix;
};

void PrintTo(const PrefixCase& c, std::ostream* out) {
    *out << "\"" << c.text << "\" to " << c.maxChars;
}

class Utf8PrefixTest : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(Utf8PrefixTest, NeverCutsInsideACharacter) {
    const PrefixCase& c = GetParam();
    EXPECT_EQ(Utf8Prefix(c.text, c.maxChars), c.prefix);
}

// The limit counts code points, so with 2 the multi-byte character after a is kept whole and only
// the trailing b is lost. A limit at or above the length returns the text unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, Utf8PrefixTest,
                         ::testing::Values(PrefixCase{"abc", 5, "abc"}, PrefixCase{"abc", 3, "abc"},
                                           PrefixCase{"abc", 2, "ab"}, PrefixCase{"abc", 0, ""},
                                           PrefixCase{"\xE5\x86\x86\xE5\x86\x86", 1,
                                                      "\xE5\x86\x86"},
                                           PrefixCase{"a\xF0\x9F\x98\x80"
                                                      "b",
                                                      2, "a\xF0\x9F\x98\x80"},
                                           PrefixCase{"", 4, ""}));

TEST(Utf8Prefix, LongJapaneseTextKeepsWholeCharacters) {
    std::string text;
    for (int i = 0; i < 300; ++i) {
        text += "\xE3\x81\x82";  // あ
    }
    // Cutting 300 characters of three bytes each to 250 must give exactly 250 code points and 750
    // bytes, which shows no character was split.
    const std::string cut = Utf8Prefix(text, 250);
    EXPECT_EQ(Utf8Length(cut), 250u);
    EXPECT_EQ(cut.size(), 750u);
}

TEST(ToLowerAscii, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(ToLowerAscii("HTTP://Example.COM/Software/Pricelet/"),
              "http://example.com/software/pricelet/");
    EXPECT_EQ(ToLowerAscii("\xC3\x84"
                           "BC"),
              "\xC3\x84"
              "bc");  // Ä stays as it is
}

}  // namespace
}  // namespace pricelet
