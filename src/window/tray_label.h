// The price beside the tray icon, on panels that show an item's label (GNOME's
// AppIndicator extension and the Ayatana panels, which never show a tooltip).
#pragma once

#include <string>

namespace pricelet {

struct TrayLabel {
    std::string text;
    // As wide as any label of the same shape: the panel reserves its width, so
    // the icons beside it stay where they are as the digits change.
    std::string guide;

    bool operator==(const TrayLabel&) const = default;
};

// The tooltip's price line (its second line, "100.00ドル"), followed by the
// tip's note of the price's age when it has one ("100.00ドル (12分前の価格)"):
// a panel that shows only the label must not show an old price as current.
// Empty while the tip names no price yet.
TrayLabel TrayLabelFor(const std::string& tip);

}  // namespace pricelet
