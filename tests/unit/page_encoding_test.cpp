/*
 * Table test of DecodePageText, which chooses an encoding for raw page bytes and a Content-Type
 * value and returns the chosen name with the text converted to UTF-8. The cases fix the
 * precedence: a byte order mark first, then a charset in the header that is recognised, then a
 * meta charset found within the first 1024 bytes and outside comments, and UTF-8 when nothing
 * applies. They also fix how labels map, with Shift_JIS and sjis read as CP932, ISO-8859-1 as
 * WINDOWS-1252 and a document's own UTF-16 label as UTF-8. Invalid or cut-off byte sequences
 * become U+FFFD, while zero bytes pass through.
 */
#include "window/page_encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace pricelet {
namespace {

using namespace std::string_literals;

// "100.00ドル" in Shift_JIS, and the same text in UTF-8.
const std::string kShiftJis = "100.00\x83\x68\x83\x8B";
const std::string kDollars = "100.00\xE3\x83\x89\xE3\x83\xAB";

// label names the case in failure output; encoding is the name DecodePageText must report and text
// the UTF-8 it must produce.
struct EncodingCase {
    const char* label;
    std::string contentType;
    std::string bytes;
    const char* encoding;
    std::string text;
};

TEST(PageEncoding, DecidedAsTheBrowserDecidesIt) {
    const std::string utf8Meta = R"(<meta charset="UTF-8">)";
    const std::string sjisMeta = R"(<meta charset="Shift_JIS">)";
    // Cases whose bytes hold a zero use the s suffix so the std::string keeps everything after the
    // zero; built from a plain char pointer the string would end there.
    const EncodingCase cases[] = {
        {"the header's charset", "text/html; charset=Shift_JIS", kShiftJis, "CP932", kDollars},
        {"a quoted header charset", "text/html; charset=\"sjis\"", kShiftJis, "CP932", kDollars},
        {"the header wins over the document", "text/html;charset=shift_jis", utf8Meta + kShiftJis,
         "CP932", utf8Meta + kDollars},
        {"the document's meta charset", "text/html", sjisMeta + kShiftJis, "CP932",
         sjisMeta + kDollars},
        {"an unknown header label leaves it to the document", "text/html; charset=klingon",
         sjisMeta + kShiftJis, "CP932", sjisMeta + kDollars},
        {"meta as http-equiv", "",
         R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=euc-jp">)"
         "\xA5\xC9\xA5\xEB",
         "EUC-JP",
         R"(<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=euc-jp">)" +
             kDollars.substr(6)},
        {"a meta inside a comment does not count", "", "<!-- " + sjisMeta + " -->" + kDollars,
         "UTF-8", "<!-- " + sjisMeta + " -->" + kDollars},
        {"a meta after the first 1024 bytes does not count", "",
         std::string(1024, ' ') + sjisMeta + kDollars, "UTF-8",
         std::string(1024, ' ') + sjisMeta + kDollars},
        {"a document naming itself UTF-16 is UTF-8", "", R"(<meta charset="utf-16">)" + kDollars,
         "UTF-8", R"(<meta charset="utf-16">)" + kDollars},
        {"no label at all", "text/html", kDollars, "UTF-8", kDollars},
        {"latin1 is windows-1252", "text/html; charset=ISO-8859-1", "\x80", "WINDOWS-1252",
         "\xE2\x82\xAC"},
        {"a byte order mark wins over the header", "text/html; charset=Shift_JIS",
         "\xEF\xBB\xBF" + kDollars, "UTF-8", kDollars},
        {"UTF-16 by its mark", "",
         "\xFF\xFE"
         "a\0\x30\x30"s,
         "UTF-16LE", "a\xE3\x80\xB0"},
        {"invalid bytes become U+FFFD", "text/html; charset=Shift_JIS",
         "a\x85\x40"
         "b",
         "CP932", "a\xEF\xBF\xBD@b"},
        {"a cut sequence at the end", "text/html; charset=Shift_JIS", "a\x83", "CP932",
         "a\xEF\xBF\xBD"},
        {"invalid UTF-8, zero bytes kept", "",
         "a\xFF"
         "b\0c"s,
         "UTF-8",
         "a\xEF\xBF\xBD"
         "b\0c"s},
    };
    for (const EncodingCase& row : cases) {
        // SCOPED_TRACE tags every failure in this iteration with the case label, since the two
        // expectations carry no message of their own.
        SCOPED_TRACE(row.label);
        const PageText page = DecodePageText(row.bytes, row.contentType);
        EXPECT_EQ(page.encoding, row.encoding);
        EXPECT_EQ(page.text, row.text);
    }
}

}  // namespace
}  // namespace pricelet
