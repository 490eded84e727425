/*
 * Tests ConvertEncoding, which converts bytes between named encodings and calls a caller-supplied
 * function for input it cannot convert. That function appends a replacement and returns how many
 * input bytes to skip. The cases cover unrepresentable characters, invalid and truncated input,
 * output longer than one buffer, a stateful target and empty input. An unknown encoding name gives
 * an empty optional.
 */
#include "common/encoding_conversion.h"

#include <gtest/gtest.h>

#include <string>

namespace pricelet {
namespace {

std::size_t QuestionMarkForOneByte(std::string_view, std::string& out) {
    out += '?';
    return 1;
}

// Claims more than is left: the conversion must stop at the end, not past it.
std::size_t BangForEverything(std::string_view, std::string& out) {
    out += '!';
    return 1000;
}

struct ConversionCase {
    const char* name;
    std::string bytes;
    const char* from;
    const char* to;
    StandInForUnconverted standIn;
    std::string converted;
};

TEST(EncodingConversion, ConvertsAndStandsInForWhatDoesNot) {
    // The truncated case gives two ? because each leftover byte is skipped separately. The claim
    // of 1000 bytes is capped at what remains, so nothing after the ! is converted.
    const ConversionCase cases[] = {
        {"UTF-8 to Shift_JIS", "100.00\xE3\x83\x89\xE3\x83\xAB", "UTF-8", "CP932",
         QuestionMarkForOneByte, "100.00\x83\x68\x83\x8B"},
        {"a character Shift_JIS lacks, byte by byte", "a\xF0\x9F\x98\x80z", "UTF-8", "CP932",
         QuestionMarkForOneByte, "a????z"},
        {"a broken byte in the middle", "a\xFFz", "UTF-8", "CP932", QuestionMarkForOneByte, "a?z"},
        {"a sequence cut short by the end", "ab\xE3\x83", "UTF-8", "CP932", QuestionMarkForOneByte,
         "ab??"},
        {"a stand-in claiming more than is left", "a\xFFzz", "UTF-8", "CP932", BangForEverything,
         "a!"},
        {"a stateful encoding returns to its initial state at the end", "\xE3\x83\x89", "UTF-8",
         "ISO-2022-JP", QuestionMarkForOneByte, "\x1B$B%I\x1B(B"},
        {"larger than one buffer", std::string(10000, 'x') + "\xE3\x83\x89", "UTF-8", "CP932",
         QuestionMarkForOneByte, std::string(10000, 'x') + "\x83\x68"},
        {"nothing", "", "UTF-8", "CP932", QuestionMarkForOneByte, ""},
    };
    for (const ConversionCase& c : cases) {
        const auto converted = ConvertEncoding(c.bytes, c.from, c.to, c.standIn);
        ASSERT_TRUE(converted.has_value()) << c.name;
        EXPECT_EQ(*converted, c.converted) << c.name;
    }
}

TEST(EncodingConversion, AnUnknownEncodingGivesNothing) {
    // The optional is empty whether the unknown name is the source or the target.
    EXPECT_FALSE(ConvertEncoding("abc", "NO-SUCH-ENCODING", "UTF-8", QuestionMarkForOneByte));
    EXPECT_FALSE(ConvertEncoding("abc", "UTF-8", "NO-SUCH-ENCODING", QuestionMarkForOneByte));
}

}  // namespace
}  // namespace pricelet
