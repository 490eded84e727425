// The user's own switches: how often the price is updated, which balloons
// are shown and whether the price stands beside the icon. Chosen in the tray menu and kept in the
// settings file.
#pragma once

namespace pricelet {

struct UserSwitches {
    double intervalSeconds = 60.0;
    bool balloonForPrice = true;
    bool balloonForNews = true;
    // The price as the tray item's label, where the panel shows one.
    bool priceBesideIcon = true;
};

}  // namespace pricelet
