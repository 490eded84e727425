/*
 * Picks the encoding of served HTML bytes and decodes them to UTF-8. DecodePageText tries, in
 * order, a byte order mark, the Content-Type header's charset and a prescan of the leading bytes
 * for a meta charset, and falls back to UTF-8. Each label found along the way passes through
 * EncodingOfLabel and the label table; a label not in the table yields the empty text, which moves
 * on to the next source. Decoded then converts the bytes, putting U+FFFD in place of bytes that do
 * not decode.
 */
#include "window/page_encoding.h"

#include <array>
#include <optional>
#include <utility>

#include "common/encoding_conversion.h"
#include "common/text.h"

namespace pricelet {
namespace {

// Compared against the chosen encoding to send UTF-8 through the lossy UTF-8 decoder instead of a
// conversion.
constexpr std::string_view kUtf8 = "UTF-8";

// One table entry: the conversion's name for an encoding and each lower-case label that names it.
struct Labels {
    const char* encoding;  // as iconv names it
    std::initializer_list<const char*> labels;
};

// The browser decodes Shift_JIS as Microsoft's variant, and "latin1" and
// "ascii" as windows-1252; GBK's decoder is gb18030's.
const std::array<Labels, 22>& LabelTable() {
    // Built on the first call and shared by every later lookup.
    static const std::array<Labels, 22> table = {{
        {"UTF-8",
         {"unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8",
          "x-unicode20utf8"}},
        {"CP932",
         {"csshiftjis", "ms932", "ms_kanji", "shift-jis", "shift_jis", "sjis", "windows-31j",
          "x-sjis"}},
        {"EUC-JP", {"cseucpkdfmtjapanese", "euc-jp", "x-euc-jp"}},
        {"ISO-2022-JP", {"csiso2022jp", "iso-2022-jp"}},
        {"WINDOWS-1252",
         {"ansi_x3.4-1968", "ascii", "cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1",
          "iso-ir-100", "iso8859-1", "iso88591", "iso_8859-1", "iso_8859-1:1987", "l1", "latin1",
          "us-ascii", "windows-1252", "x-cp1252"}},
        {"UTF-16LE",
         {"csunicode", "iso-10646-ucs-2", "ucs-2", "unicode", "unicodefeff", "utf-16", "utf-16le"}},
        {"UTF-16BE", {"unicodefffe", "utf-16be"}},
        {"GB18030",
         {"chinese", "csgb2312", "csiso58gb231280", "gb2312", "gb_2312", "gb_2312-80", "gbk",
          "iso-ir-58", "x-gbk", "gb18030"}},
        {"BIG5-HKSCS", {"big5", "big5-hkscs", "cn-big5", "csbig5", "x-x-big5"}},
        {"CP949",
         {"cseuckr", "csksc56011987", "euc-kr", "iso-ir-149", "korean", "ks_c_5601-1987",
          "ks_c_5601-1989", "ksc5601", "ksc_5601", "windows-949"}},
        {"KOI8-R", {"cskoi8r", "koi", "koi8", "koi8-r", "koi8_r"}},
        {"KOI8-U", {"koi8-ru", "koi8-u"}},
        {"IBM866", {"866", "cp866", "csibm866", "ibm866"}},
        {"WINDOWS-874",
         {"dos-874", "iso-8859-11", "iso8859-11", "iso885911", "tis-620", "windows-874"}},
        {"WINDOWS-1250", {"cp1250", "windows-1250", "x-cp1250"}},
        {"WINDOWS-1251", {"cp1251", "windows-1251", "x-cp1251"}},
        {"WINDOWS-1253", {"cp1253", "windows-1253", "x-cp1253"}},
        {"WINDOWS-1254",
         {"cp1254", "csisolatin5", "iso-8859-9", "iso-ir-148", "iso8859-9", "iso88599",
          "iso_8859-9", "iso_8859-9:1989", "l5", "latin5", "windows-1254", "x-cp1254"}},
        {"WINDOWS-1255", {"cp1255", "windows-1255", "x-cp1255"}},
        {"WINDOWS-1256", {"cp1256", "windows-1256", "x-cp1256"}},
        {"WINDOWS-1257", {"cp1257", "windows-1257", "x-cp1257"}},
        {"WINDOWS-1258", {"cp1258", "windows-1258", "x-cp1258"}},
    }};
    return table;
}

// The value of "charset=" in a Content-Type (a header's or a meta element's),
// quoted or not; none when there is no such parameter.
std::optional<std::string> CharsetParameter(std::string_view content) {
    // The search runs on a lower-cased copy, but values are cut from `content` itself, so
    // "Charset=EUC-JP" yields "EUC-JP".
    const std::string lower = ToLowerAscii(content);
    for (std::size_t at = 0; (at = lower.find("charset", at)) != std::string::npos;) {
        std::size_t next = at + 7;
        while (next < lower.size() && IsAsciiWhitespace(lower[next])) {
            ++next;
        }
        if (next >= lower.size() || lower[next] != '=') {
            // A "charset" not followed by "=" is skipped, and the search resumes past it, so the
            // loop always moves forward.
            at = next;
            continue;
        }
        ++next;
        while (next < lower.size() && IsAsciiWhitespace(lower[next])) {
            ++next;
        }
        if (next < lower.size() && (lower[next] == '"' || lower[next] == '\'')) {
            const std::size_t end = lower.find(lower[next], next + 1);
            if (end == std::string::npos) {
                // An unclosed quote yields no charset at all, not the rest of the text.
                return std::nullopt;
            }
            return std::string(content.substr(next + 1, end - next - 1));
        }
        std::size_t end = next;
        // An unquoted value ends at whitespace or ";": "charset=utf-8; x" gives "utf-8".
        while (end < lower.size() && !IsAsciiWhitespace(lower[end]) && lower[end] != ';') {
            ++end;
        }
        return std::string(content.substr(next, end - next));
    }
    return std::nullopt;
}

// One attribute of a tag in the prescan: lower-cased name and value.
struct Attribute {
    std::string name;
    std::string value;
};

// The HTML standard's "get an attribute" of the prescan at `bytes[at]`; none at
// the tag's end.
std::optional<Attribute> NextAttribute(std::string_view bytes, std::size_t& at) {
    // Whitespace and "/" between attributes are skipped, so "<meta/charset=x>" still reads
    // charset.
    while (at < bytes.size() && (IsAsciiWhitespace(bytes[at]) || bytes[at] == '/')) {
        ++at;
    }
    if (at >= bytes.size() || bytes[at] == '>') {
        return std::nullopt;
    }
    Attribute attribute;
    while (at < bytes.size()) {
        const char c = bytes[at];
        // A leading "=" does not end the name; it becomes part of it, so "=x" is a name with no
        // value.
        if ((c == '=' && !attribute.name.empty()) || IsAsciiWhitespace(c) || c == '/' || c == '>') {
            break;
        }
        attribute.name += ToLowerAscii(std::string_view(&c, 1));
        ++at;
    }
    while (at < bytes.size() && IsAsciiWhitespace(bytes[at])) {
        ++at;
    }
    // An attribute without "=" has an empty value, and `at` is left on whatever follows.
    if (at >= bytes.size() || bytes[at] != '=') {
        return attribute;
    }
    ++at;
    while (at < bytes.size() && IsAsciiWhitespace(bytes[at])) {
        ++at;
    }
    if (at < bytes.size() && (bytes[at] == '"' || bytes[at] == '\'')) {
        const char quote = bytes[at++];
        const std::size_t end = bytes.find(quote, at);
        // A quote never closed takes the value to the end of the bytes.
        const std::size_t stop = end == std::string_view::npos ? bytes.size() : end;
        attribute.value = ToLowerAscii(bytes.substr(at, stop - at));
        at = end == std::string_view::npos ? bytes.size() : end + 1;
        return attribute;
    }
    const std::size_t start = at;
    // An unquoted value stops at whitespace or ">"; the ">" stays at `at`, so the next call
    // reports the tag's end.
    while (at < bytes.size() && !IsAsciiWhitespace(bytes[at]) && bytes[at] != '>') {
        ++at;
    }
    attribute.value = ToLowerAscii(bytes.substr(start, at - start));
    return attribute;
}

bool StartsWithAt(std::string_view bytes, std::size_t at, std::string_view prefix) {
    // Case-insensitive, with `prefix` expected in lower case.
    return bytes.size() - at >= prefix.size() &&
           ToLowerAscii(bytes.substr(at, prefix.size())) == prefix;
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The charset a meta element's attributes name, as the prescan reads them.
std::string MetaEncoding(std::string_view bytes, std::size_t& at) {
    bool pragma = false;
    std::optional<std::string> charset;
    std::optional<std::string> contentCharset;
    // Only the first charset attribute counts; a content attribute counts until one yields a
    // charset parameter.
    while (const auto attribute = NextAttribute(bytes, at)) {
        if (attribute->name == "http-equiv" && attribute->value == "content-type") {
            pragma = true;
        } else if (attribute->name == "content" && !contentCharset) {
            contentCharset = CharsetParameter(attribute->value);
        } else if (attribute->name == "charset" && !charset) {
            charset = attribute->value;
        }
    }
    std::string encoding;
    // A charset attribute wins over content. The content's charset is used only when
    // http-equiv="content-type" is also present. Returning empty tells the prescan to go on.
    if (charset) {
        encoding = EncodingOfLabel(*charset);
    } else if (pragma && contentCharset) {
        encoding = EncodingOfLabel(*contentCharset);
    }
    // A document that could name itself UTF-16 in ASCII is not UTF-16.
    if (encoding == "UTF-16LE" || encoding == "UTF-16BE") {
        return std::string(kUtf8);
    }
    return encoding;
}

// The HTML standard's prescan of the first 1024 bytes for a meta charset.
std::string PrescannedEncoding(std::string_view bytes) {
    // Only the first 1024 bytes are scanned; a meta charset further on is never seen.
    bytes = bytes.substr(0, 1024);
    std::size_t at = 0;
    while (at < bytes.size()) {
        if (StartsWithAt(bytes, at, "<!--")) {
            // The search starts two bytes in, so "<!-->" closes itself.
            const std::size_t end = bytes.find("-->", at + 2);
            at = end == std::string_view::npos ? bytes.size() : end + 3;
        } else if (StartsWithAt(bytes, at, "<meta") && at + 5 < bytes.size() &&
                   (IsAsciiWhitespace(bytes[at + 5]) || bytes[at + 5] == '/')) {
            // Skips "<meta" and the whitespace or "/" after it, leaving `at` on the first
            // attribute.
            at += 6;
            // A meta naming no known encoding does not end the prescan.
            if (std::string encoding = MetaEncoding(bytes, at); !encoding.empty()) {
                return encoding;
            }
        } else if (bytes[at] == '<' && at + 1 < bytes.size() &&
                   (IsAsciiLetter(bytes[at + 1]) ||
                    (bytes[at + 1] == '/' && at + 2 < bytes.size() &&
                     IsAsciiLetter(bytes[at + 2])))) {
            // Any other tag has its name and then its attributes read the same way, so text inside
            // its quoted values is not taken for a meta tag.
            while (at < bytes.size() && !IsAsciiWhitespace(bytes[at]) && bytes[at] != '>') {
                ++at;
            }
            while (NextAttribute(bytes, at)) {
            }
        } else if (StartsWithAt(bytes, at, "<!") || StartsWithAt(bytes, at, "</") ||
                   StartsWithAt(bytes, at, "<?")) {
            // Doctypes, processing instructions and "</" not followed by a letter are skipped up
            // to the next ">".
            const std::size_t end = bytes.find('>', at + 2);
            at = end == std::string_view::npos ? bytes.size() : end + 1;
        } else {
            ++at;
        }
    }
    return {};
}

// `bytes` in `encoding` as UTF-8; each byte that does not decode becomes U+FFFD.
std::string Decoded(std::string_view bytes, const std::string& encoding) {
    if (encoding == kUtf8) {
        return DecodeUtf8LossyWhole(bytes);
    }
    // The byte that started an invalid sequence, or one cut short by the end,
    // stands for nothing, and decoding goes on after it.
    auto text = ConvertEncoding(bytes, encoding.c_str(), "UTF-8",
                                [](std::string_view, std::string& out) -> std::size_t {
                                    AppendUtf8(0xFFFD, out);
                                    return 1;
                                });
    // When ConvertEncoding gives nothing back, the bytes are decoded as UTF-8 instead, so some
    // text is always returned.
    return text ? *std::move(text) : DecodeUtf8LossyWhole(bytes);
}

}  // namespace

std::string EncodingOfLabel(std::string_view label) {
    // Surrounding whitespace and case are ignored: " Shift_JIS " becomes "shift_jis", which maps
    // to "CP932".
    const std::string wanted = ToLowerAscii(TrimAsciiWhitespace(label));
    for (const Labels& entry : LabelTable()) {
        // The table is searched in order, and the first entry listing the label wins.
        for (const char* known : entry.labels) {
            if (wanted == known) {
                return entry.encoding;
            }
        }
    }
    return {};
}

PageText DecodePageText(std::string_view bytes, std::string_view contentType) {
    constexpr std::pair<std::string_view, std::string_view> kMarks[] = {
        {"\xEF\xBB\xBF", "UTF-8"}, {"\xFE\xFF", "UTF-16BE"}, {"\xFF\xFE", "UTF-16LE"}};
    // A byte order mark decides the encoding even against the header, and it is stripped before
    // decoding.
    for (const auto& [mark, encoding] : kMarks) {
        if (bytes.starts_with(mark)) {
            return {Decoded(bytes.substr(mark.size()), std::string(encoding)),
                    std::string(encoding)};
        }
    }
    std::string encoding;
    if (const auto charset = CharsetParameter(contentType)) {
        // A header charset the table does not know leaves `encoding` empty, so the prescan still
        // runs: for "charset=foo" with a meta charset "euc-jp", the result is EUC-JP.
        encoding = EncodingOfLabel(*charset);
    }
    if (encoding.empty()) {
        encoding = PrescannedEncoding(bytes);
    }
    if (encoding.empty()) {
        encoding = kUtf8;
    }
    // The returned name is the one chosen by the steps above, for example "UTF-8" when nothing
    // named an encoding.
    return {Decoded(bytes, encoding), encoding};
}

}  // namespace pricelet
