/*
 * Builds the panel label from a tooltip's second line, adding a last line that is a price-age
 * note, plus a guide whose digits all read 8.
 */
#include "window/tray_label.h"

#include "market/price_age.h"

namespace pricelet {

TrayLabel TrayLabelFor(const std::string& tip) {
    const std::size_t first = tip.find('\n');
    if (first == std::string::npos) {
        return {};
    }
    const std::size_t end = tip.find('\n', first + 1);
    TrayLabel label;
    label.text = tip.substr(first + 1, end == std::string::npos ? end : end - first - 1);
    const std::size_t lastLine = tip.rfind('\n') + 1;
    // `end != npos` keeps a two-line tip's price line from being tested as its own age note.
    if (end != std::string::npos && IsPriceAgeNote(std::string_view(tip).substr(lastLine))) {
        label.text += " " + tip.substr(lastLine);
    }
    label.guide = label.text;
    // 8 is the widest digit in the usual panel fonts.
    for (char& c : label.guide) {
        if (c >= '0' && c <= '9') {
            c = '8';
        }
    }
    return label;
}

}  // namespace pricelet
