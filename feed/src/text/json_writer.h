#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pricelet::feed {

// Writes JSON in the member order the historical services used, with numbers in
// the precision they used, and every non-ASCII character as a \u escape so that
// readers which decode the document in a legacy code page still get the text.
// Commas are placed by the writer; callers only open, name and close.
class JsonWriter {
  public:
    JsonWriter& BeginObject();
    JsonWriter& EndObject();
    JsonWriter& BeginArray();
    JsonWriter& EndArray();
    JsonWriter& Key(std::string_view name);
    JsonWriter& String(std::string_view text);
    // Fixed-point number with the given number of decimals.
    JsonWriter& Fixed(double value, int decimals);
    // Shortest text with the given number of significant digits.
    JsonWriter& Significant(double value, int digits);
    JsonWriter& Integer(std::int64_t value);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    const std::string& Text() const { return text; }

  private:
    void BeforeValue();

    std::string text;
    bool needComma = false;
};

// `text` as a JSON string literal, quotes included, ASCII only.
std::string JsonQuoted(std::string_view text);

// Fixed-point text of `value` with `decimals` decimals, independent of the locale.
std::string FixedText(double value, int decimals);

// `FixedText` with a comma between groups of three integer digits.
std::string GroupedText(double value, int decimals);

}  // namespace pricelet::feed
