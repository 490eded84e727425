/*
 * Parses an INI text into its raw lines and edits them in place, so every line not set is written
 * back unchanged. The constructor splits the text once; Value and Set both find a section header
 * with FindSection and then scan only that section's lines with FindKey, using the helpers below
 * to tell headers, comments and key lines apart. Set encodes a value so that Value's decoding
 * gives it back exactly, and Text joins the lines again after the mark the file began with.
 */
#include "settings/ini_document.h"

namespace pricelet {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Carriage return counts as blank, so a line ending in "\r\n" parses like one ending in "\n" while
// its raw text keeps the "\r".
constexpr std::string_view kBlanks = " \t\r";

// An empty or all-blank view gives the empty view; otherwise, for example, "  a b \r" becomes "a
// b".
std::string_view Trim(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// Only ASCII letters are folded, so any other byte must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

bool IsComment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// The section name when the line is a section header.
std::optional<std::string_view> SectionName(std::string_view raw) {
    // Text after the first ']' is ignored, so "[ BTC ] ; note" names "BTC", and "[]" names the
    // empty section.
    const std::string_view trimmed = Trim(raw);
    if (trimmed.empty() || trimmed.front() != '[') {
        return std::nullopt;
    }
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    return Trim(trimmed.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;  // everything after the first "="
};

std::optional<KeyLine> ParseKeyLine(std::string_view raw) {
    const std::string_view trimmed = Trim(raw);
    // Headers and comments are ruled out first, so "[a=b]" or "; a=b" is never taken for a key.
    if (IsComment(trimmed) || SectionName(raw)) {
        return std::nullopt;
    }
    // The split is at the first '=', so "a=b=c" has key "a" and value "b=c"; the value keeps its
    // blanks for DecodeValue to handle.
    const std::size_t equals = raw.find('=');
    if (equals == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyLine{Trim(raw.substr(0, equals)), raw.substr(equals + 1)};
}

bool HasLineBreakOrZero(std::string_view text) {
    // The explicit length of 3 keeps the zero byte in the set; a plain literal would end before
    // it.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsStorableName(std::string_view name) {
    // A name with blanks at either end is refused because reading trims them, so the written line
    // would never match that name again.
    return !name.empty() && Trim(name) == name && !HasLineBreakOrZero(name);
}

// Quotes protect white space at either end, and a value that is itself quoted.
std::string EncodeValue(std::string_view value) {
    // Example: " 5" is written as "\" 5\"", and "\"x\"" as "\"\"x\"\""; DecodeValue strips one
    // pair and returns each as given. An empty value is written bare.
    const bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    if (quoted || Trim(value) != value) {
        return "\"" + std::string(value) + "\"";
    }
    return std::string(value);
}

std::string DecodeValue(std::string_view stored) {
    std::string_view value = Trim(stored);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return std::string(value);
}

}  // namespace

IniDocument::IniDocument(std::string_view text) {
    // The mark is held apart so a key line at the very start parses normally, and Text puts the
    // mark back.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        byteOrderMark = kByteOrderMark;
        text.remove_prefix(kByteOrderMark.size());
    }
    // A final "\n" ends the loop without adding an empty line, so Text restores such a file
    // exactly; a last line without "\n" gains one. Empty text gives no lines.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        lines.push_back({std::string(text.substr(0, end))});
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
}

std::optional<std::size_t> IniDocument::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = SectionName(lines[i].raw);
        // Only the first matching header counts; keys under a later duplicate are never read or
        // set.
        if (name && EqualsIgnoringCase(*name, section)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::size_t> IniDocument::FindKey(std::size_t sectionLine,
                                                std::string_view key) const {
    // The scan stops at the next header, so a key is found only within its own section.
    for (std::size_t i = sectionLine + 1; i < lines.size(); ++i) {
        if (SectionName(lines[i].raw)) {
            break;
        }
        const auto parsed = ParseKeyLine(lines[i].raw);
        if (parsed && EqualsIgnoringCase(parsed->key, key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> IniDocument::Value(std::string_view section,
                                              std::string_view key) const {
    const auto sectionLine = FindSection(section);
    if (!sectionLine) {
        return std::nullopt;
    }
    const auto keyLine = FindKey(*sectionLine, key);
    if (!keyLine) {
        return std::nullopt;
    }
    // FindKey matched this line through ParseKeyLine, so the dereference always has a value.
    return DecodeValue(ParseKeyLine(lines[*keyLine].raw)->value);
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    // IsStorableName is checked first, so key.front() is only read on a non-empty key. A ']' in
    // the section or an '=' in the key would be cut by the parsers, and a key starting with '[',
    // ';' or '#' could read back as a header or comment.
    if (!IsStorableName(section) || section.find(']') != std::string_view::npos ||
        !IsStorableName(key) || key.find('=') != std::string_view::npos || key.front() == '[' ||
        key.front() == ';' || key.front() == '#' || HasLineBreakOrZero(value)) {
        return false;
    }
    Line line{std::string(key) + "=" + EncodeValue(value)};
    const auto sectionLine = FindSection(section);
    if (!sectionLine) {
        // A blank line separates the new section from what comes before, unless the text already
        // ends in one.
        if (!lines.empty() && !Trim(lines.back().raw).empty()) {
            lines.push_back({""});
        }
        lines.push_back({"[" + std::string(section) + "]"});
        lines.push_back(std::move(line));
        return true;
    }
    if (const auto keyLine = FindKey(*sectionLine, key)) {
        // The whole line is replaced, so any other text on the old line is dropped.
        lines[*keyLine] = std::move(line);
        return true;
    }
    // After the section's last line that is not blank, so that the blank line
    // before the next section stays where it was.
    std::size_t insertAt = *sectionLine + 1;
    // Example: lines "[A]", "a=1", "", "[B]" with A at 0 give insertAt 2, so the new key follows
    // "a=1" and the blank stays before "[B]".
    for (std::size_t i = *sectionLine + 1; i < lines.size() && !SectionName(lines[i].raw); ++i) {
        if (!Trim(lines[i].raw).empty()) {
            insertAt = i + 1;
        }
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), std::move(line));
    return true;
}

std::string IniDocument::Text() const {
    std::string text = byteOrderMark;
    for (const Line& line : lines) {
        text += line.raw;
        text += '\n';
    }
    return text;
}

}  // namespace pricelet
