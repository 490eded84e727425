// The INI text the setting store reads. Any file reads; its text survives a
// read and write unchanged; and an edit made on it reads back exactly what was
// written while the other settings keep their values.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "settings/ini_document.h"

namespace {

constexpr std::string_view kSection = "Setting";
constexpr std::string_view kKeys[] = {"Market", "Interval", "HomeCurrency"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first bytes up to the first zero byte are the value to write, the rest
    // is the file.
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string_view value = split == std::string_view::npos ? "" : input.substr(0, split);
    const std::string_view file = split == std::string_view::npos ? input : input.substr(split + 1);

    pricelet::IniDocument document(file);
    const std::string text = document.Text();
    FUZZ_CHECK(pricelet::IniDocument(text).Text() == text);
    for (const std::string_view key : kKeys) {
        FUZZ_CHECK(pricelet::IniDocument(text).Value(kSection, key) ==
                   document.Value(kSection, key));
    }

    const auto otherBefore = document.Value(kSection, kKeys[1]);
    const auto otherSectionBefore = document.Value("Window", kKeys[0]);
    if (!document.Set(kSection, kKeys[0], value)) {
        FUZZ_CHECK(value.find_first_of(std::string_view("\r\n", 2)) != std::string_view::npos);
        FUZZ_CHECK(document.Text() == text);
        return 0;
    }
    const pricelet::IniDocument reread(document.Text());
    FUZZ_CHECK(reread.Value(kSection, kKeys[0]) == std::string(value));
    FUZZ_CHECK(reread.Value(kSection, kKeys[1]) == otherBefore);
    FUZZ_CHECK(reread.Value("Window", kKeys[0]) == otherSectionBefore);
    return 0;
}
