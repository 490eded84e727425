// The text of an INI file, read and edited line by line. Lines the program does
// not touch (comments, other sections, other keys, odd lines) are kept byte for
// byte, and every value written reads back exactly.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pricelet {

class IniDocument {
  public:
    explicit IniDocument(std::string_view text);

    // The value of the first `key` in the first section named `section` (names
    // compared without regard to ASCII case); nullopt when there is none. White
    // space around the value is dropped, and one pair of enclosing double quotes.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;

    // Replaces or adds the key, adding the section at the end when needed. False,
    // and nothing changed, for a value with a line break or zero byte, or a name
    // that the file could not hold.
    bool Set(std::string_view section, std::string_view key, std::string_view value);

    // The whole file, each line ending in a line break.
    std::string Text() const;

  private:
    struct Line {
        std::string raw;  // as in the file, without its "\n"
    };
    std::optional<std::size_t> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(std::size_t sectionLine, std::string_view key) const;

    std::string byteOrderMark;
    std::vector<Line> lines;
};

}  // namespace pricelet
