/*
 * Keeps the tray menu as one constexpr table of lines (items, separators, submenu starts and ends)
 * and derives from it both the built menu and the command behind a chosen position. BuildTrayMenu
 * clears the PopupMenu and replays the table in order, asking IsChecked for each item's mark
 * against the given TrayMenuState. TrayCommandAt walks the same table and counts only item lines.
 * Positions from the two agree because both walk the table in the same order, so adding, removing
 * or reordering a line shifts the position of every item below it.
 */
#include "window/tray_menu.h"

#include <array>

namespace pricelet {

namespace {

using Kind = TrayCommand::Kind;

// Where an item's check mark comes from.
enum class Mark { kNone, kInterval, kBalloonForPrice, kBalloonForNews, kStartupRegistered };

struct MenuLine {
    enum class Shape { kItem, kSeparator, kSubmenu, kSubmenuEnd };
    Shape shape = Shape::kItem;
    const char* text = "";
    TrayCommand command;
    Mark mark = Mark::kNone;
};

constexpr MenuLine Item(const char* text, TrayCommand command, Mark mark = Mark::kNone) {
    return {MenuLine::Shape::kItem, text, command, mark};
}
// An interval item carries its seconds in the command, and IsChecked compares that same value
// against the saved interval.
constexpr MenuLine Interval(const char* text, double seconds) {
    return Item(text, {Kind::kSetInterval, seconds}, Mark::kInterval);
}
constexpr MenuLine Submenu(const char* text) {
    return {MenuLine::Shape::kSubmenu, text, {}, Mark::kNone};
}
constexpr MenuLine SubmenuEnd() {
    return {MenuLine::Shape::kSubmenuEnd, "", {}, Mark::kNone};
}
constexpr MenuLine Separator() {
    return {MenuLine::Shape::kSeparator, "", {}, Mark::kNone};
}

// The menu from top to bottom. An item's position (what the menu answers) is
// its count among the items above it, submenus included.
constexpr std::array kTrayMenu = {
    Submenu("更新頻度(&U)"),
    Interval("15秒", 15),
    Interval("30秒", 30),
    Interval("1分", 60),
    Interval("5分", 300),
    Interval("10分", 600),
    Interval("30分", 1800),
    Interval("1時間", 3600),
    SubmenuEnd(),
    Separator(),
    Item("バルーン通知(価格)(&B)", {Kind::kToggleBalloonForPrice}, Mark::kBalloonForPrice),
    Item("バルーン通知(速報)(&Q)", {Kind::kToggleBalloonForNews}, Mark::kBalloonForNews),
    Item("価格アラート(&A)...", {Kind::kEditAlert}),
    Item("スタートアップ登録(&R)", {Kind::kToggleStartup}, Mark::kStartupRegistered),
    Separator(),
    Item("Priceletについて(&I)", {Kind::kOpenSoftwarePage}),
    Item("ビットコイン速報(&T)", {Kind::kOpenNewsPage}),
    Item("バージョン情報(&V)", {Kind::kOpenReleaseNotes}),
    Separator(),
    Item("終了(&X)", {Kind::kExit}),
};

bool IsChecked(const MenuLine& line, const TrayMenuState& state) {
    switch (line.mark) {
        case Mark::kInterval:
            // Exact comparison: an interval written by hand marks no item.
            return state.switches.intervalSeconds == line.command.seconds;
        case Mark::kBalloonForPrice:
            return state.switches.balloonForPrice;
        case Mark::kBalloonForNews:
            return state.switches.balloonForNews;
        case Mark::kStartupRegistered:
            return state.startupRegistered;
        case Mark::kNone:
            return false;
    }
    // Reached only for a mark value outside the enum's listed ones.
    return false;
}

}  // namespace

void BuildTrayMenu(PopupMenu& menu, const TrayMenuState& state) {
    menu.Reset();
    for (const MenuLine& line : kTrayMenu) {
        switch (line.shape) {
            case MenuLine::Shape::kItem:
                menu.AddItem(line.text, IsChecked(line, state));
                break;
            case MenuLine::Shape::kSeparator:
                menu.AddSeparator();
                break;
            case MenuLine::Shape::kSubmenu:
                menu.BeginSubmenu(line.text);
                break;
            case MenuLine::Shape::kSubmenuEnd:
                menu.EndSubmenu();
                break;
        }
    }
}

// Only item lines count. For the table above, 0 is the 15-second interval, 7 the price balloon
// toggle and 14 kExit; -1, or 15 and above, run off the end and give the empty command.
TrayCommand TrayCommandAt(int position) {
    int itemPosition = 0;
    for (const MenuLine& line : kTrayMenu) {
        if (line.shape != MenuLine::Shape::kItem) {
            continue;
        }
        if (itemPosition == position) {
            return line.command;
        }
        ++itemPosition;
    }
    return {};
}

}  // namespace pricelet
