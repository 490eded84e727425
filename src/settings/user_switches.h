// The user's own switches: how often the price is updated and which balloons
// are shown. Chosen in the tray menu and kept in the settings file.
#pragma once

namespace pricelet {

struct UserSwitches {
    double intervalSeconds = 60.0;
    bool balloonForPrice = true;
    bool balloonForNews = true;
};

}  // namespace pricelet
