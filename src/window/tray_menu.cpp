#include "window/tray_menu.h"

namespace pricelet {

namespace {
constexpr std::array<const char*, 7> kIntervalTexts = {"15秒", "30秒", "1分",  "5分",
                                                       "10分", "30分", "1時間"};
}

void BuildTrayMenu(PopupMenu& menu, const TrayMenuState& state) {
    menu.Reset();
    menu.BeginSubmenu("更新頻度(&U)");
    for (std::size_t i = 0; i < kMenuIntervals.size(); ++i) {
        // Exact comparison: an interval written by hand marks no item.
        menu.AddItem(kIntervalTexts[i], state.intervalSeconds == kMenuIntervals[i]);
    }
    menu.EndSubmenu();
    menu.AddSeparator();
    menu.AddItem("バルーン通知(価格)(&B)", state.balloonForPrice);
    menu.AddItem("バルーン通知(速報)(&Q)", state.balloonForNews);
    menu.AddItem("スタートアップ登録(&R)", state.startupRegistered);
    menu.AddSeparator();
    menu.AddItem("Priceletについて(&I)", false);
    menu.AddItem("ビットコイン速報(&T)", false);
    menu.AddItem("バージョン情報(&V)", false);
    menu.AddSeparator();
    menu.AddItem("終了(&X)", false);
}

TrayCommand TrayCommandAt(int position) {
    using Kind = TrayCommand::Kind;
    if (position >= 0 && position < static_cast<int>(kMenuIntervals.size())) {
        return {Kind::kSetInterval, kMenuIntervals[static_cast<std::size_t>(position)]};
    }
    switch (position) {
        case 7:
            return {Kind::kToggleBalloonForPrice, 0};
        case 8:
            return {Kind::kToggleBalloonForNews, 0};
        case 9:
            return {Kind::kToggleStartup, 0};
        case 10:
            return {Kind::kOpenSoftwarePage, 0};
        case 11:
            return {Kind::kOpenNewsPage, 0};
        case 12:
            return {Kind::kOpenReleaseNotes, 0};
        case 13:
            return {Kind::kExit, 0};
        default:
            return {};
    }
}

}  // namespace pricelet
