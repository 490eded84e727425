// The encoding of a served HTML page as a browser decides it, and its text:
// a byte order mark first, then the charset of the HTTP Content-Type header,
// then a `meta` charset among the first 1024 bytes, then UTF-8. Labels are
// those of the WHATWG Encoding standard for the encodings a page is likely to
// be in (Japanese, Chinese, Korean, Cyrillic, the Latin and Windows code
// pages); a label outside them counts as none.
#pragma once

#include <string>
#include <string_view>

namespace pricelet {

struct PageText {
    std::string text;      // UTF-8; bytes invalid in the encoding became U+FFFD
    std::string encoding;  // the iconv name of the encoding it was decoded from
};

PageText DecodePageText(std::string_view bytes, std::string_view contentType);

// The encoding a label names (iconv's name for it), or the empty text.
std::string EncodingOfLabel(std::string_view label);

}  // namespace pricelet
