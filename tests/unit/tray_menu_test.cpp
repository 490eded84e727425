/*
 * Checks the tray's popup menu as BuildTrayMenu lays it into a PopupMenu, and TrayCommandAt, which
 * turns a clicked position back into an action. Menus() holds the root list at index 0 and the
 * seven interval items at the index the root's submenu entry names, 1 here. Each item's id is its
 * position plus one, so the builder and the command table line up through id - 1.
 */
#include <gtest/gtest.h>

#include <vector>

#include "window/tray_menu.h"

namespace pricelet {
namespace {

// Just what a user sees of an item: its text and whether it carries a check mark.
struct Shown {
    std::string text;
    bool checked;
};

// Keeps only plain items, in order, and drops separators and submenu entries; the root's twelve
// entries thus give eight items.
std::vector<Shown> Items(const std::vector<MenuEntry>& entries) {
    std::vector<Shown> items;
    for (const MenuEntry& entry : entries) {
        if (entry.kind == MenuEntry::Kind::kItem) {
            items.push_back({entry.text, entry.checked});
        }
    }
    return items;
}

TEST(TrayMenu, HasTheSubmenuSeparatorsAndTextsInOrder) {
    PopupMenu menu;
    BuildTrayMenu(menu, TrayMenuState{});
    const auto& root = menu.Menus()[0];
    std::vector<std::string> layout;
    for (const MenuEntry& entry : root) {
        // Separators show as "-" so that the expected list reads like the menu itself.
        layout.push_back(entry.kind == MenuEntry::Kind::kSeparator ? "-" : entry.text);
    }
    const std::vector<std::string> expected = {"更新頻度(&U)",
                                               "-",
                                               "バルーン通知(価格)(&B)",
                                               "バルーン通知(速報)(&Q)",
                                               "価格アラート(&A)...",
                                               "スタートアップ登録(&R)",
                                               "-",
                                               "Priceletについて(&I)",
                                               "ビットコイン速報(&T)",
                                               "バージョン情報(&V)",
                                               "-",
                                               "終了(&X)"};
    EXPECT_EQ(layout, expected);
    // The first entry must open a submenu before its index is used to reach the intervals.
    ASSERT_EQ(root[0].kind, MenuEntry::Kind::kSubmenu);
    const auto intervals = Items(menu.Menus()[root[0].submenu]);
    std::vector<std::string> texts;
    for (const Shown& item : intervals) {
        texts.push_back(item.text);
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"15秒", "30秒", "1分", "5分", "10分", "30分", "1時間"}));
    // Exit is the last root entry, and its id 15 is one more than its command position 14.
    EXPECT_EQ(root.back().id, 15);
}

TEST(TrayMenu, IntervalMarkFollowsTheExactInterval) {
    struct Case {
        double seconds;
        int checkedIndex;  // -1: none
    };
    // Marks compare seconds exactly: 60 checks the third item and 3600 the seventh, while 45 and
    // 60.0001 check none.
    const Case cases[] = {{60, 2}, {45, -1}, {3600, 6}, {15, 0}, {60.0001, -1}};
    for (const Case& c : cases) {
        PopupMenu menu;
        TrayMenuState state;
        state.switches.intervalSeconds = c.seconds;
        BuildTrayMenu(menu, state);
        // Index 1 holds the seven interval items; every other item must stay unchecked.
        const auto items = Items(menu.Menus()[1]);
        ASSERT_EQ(items.size(), 7u);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(items[static_cast<std::size_t>(i)].checked, i == c.checkedIndex)
                << c.seconds << " s, item " << i;
        }
    }
}

TEST(TrayMenu, SwitchMarksFollowTheState) {
    PopupMenu menu;
    TrayMenuState state;
    state.switches.balloonForPrice = false;
    state.switches.balloonForNews = true;
    state.startupRegistered = true;
    BuildTrayMenu(menu, state);
    // Item order: balloon for price, balloon for news, alert, startup, then the three page
    // commands and exit.
    const auto items = Items(menu.Menus()[0]);
    ASSERT_EQ(items.size(), 8u);
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[1].checked);
    EXPECT_FALSE(items[2].checked) << "the alert's dialog has no mark";
    EXPECT_TRUE(items[3].checked);
    // None of the remaining items is checked with this state.
    for (std::size_t i = 4; i < items.size(); ++i) {
        EXPECT_FALSE(items[i].checked) << items[i].text;
    }
}

TEST(TrayMenu, CommandsByPosition) {
    using Kind = TrayCommand::Kind;
    struct Case {
        int position;
        Kind kind;
        double seconds;
    };
    // Positions 0 to 6 are the seven intervals in seconds, 7 to 14 the root items in menu order; a
    // negative position, 15 or anything beyond gives kNone with zero seconds.
    const Case cases[] = {
        {-1, Kind::kNone, 0},
        {0, Kind::kSetInterval, 15},
        {1, Kind::kSetInterval, 30},
        {2, Kind::kSetInterval, 60},
        {3, Kind::kSetInterval, 300},
        {4, Kind::kSetInterval, 600},
        {5, Kind::kSetInterval, 1800},
        {6, Kind::kSetInterval, 3600},
        {7, Kind::kToggleBalloonForPrice, 0},
        {8, Kind::kToggleBalloonForNews, 0},
        {9, Kind::kEditAlert, 0},
        {10, Kind::kToggleStartup, 0},
        {11, Kind::kOpenSoftwarePage, 0},
        {12, Kind::kOpenNewsPage, 0},
        {13, Kind::kOpenReleaseNotes, 0},
        {14, Kind::kExit, 0},
        {15, Kind::kNone, 0},
        {99, Kind::kNone, 0},
    };
    for (const Case& c : cases) {
        const TrayCommand command = TrayCommandAt(c.position);
        EXPECT_EQ(command.kind, c.kind) << "position " << c.position;
        EXPECT_EQ(command.seconds, c.seconds) << "position " << c.position;
    }
}

TEST(TrayMenu, EveryMnemonicIsOnlyOnce) {
    PopupMenu menu;
    BuildTrayMenu(menu, TrayMenuState{});
    std::string mnemonics;
    for (const MenuEntry& entry : menu.Menus()[0]) {
        const std::size_t amp = entry.text.find('&');
        // Only an ampersand followed by a character marks a mnemonic; separators and texts without
        // one are skipped.
        if (amp != std::string::npos && amp + 1 < entry.text.size()) {
            const char key = entry.text[amp + 1];
            EXPECT_EQ(mnemonics.find(key), std::string::npos) << entry.text;
            mnemonics.push_back(key);
        }
    }
    // Nine keys in menu order, the submenu's U included, none repeated.
    EXPECT_EQ(mnemonics, "UBQARITVX");
}

TEST(TrayMenu, EveryItemPositionMatchesItsCommand) {
    // The positions the builder hands out are the ones the command table reads.
    PopupMenu menu;
    BuildTrayMenu(menu, TrayMenuState{});
    const auto items = Items(menu.Menus()[0]);
    EXPECT_EQ(items.back().text, "終了(&X)");
    // Ids are position plus one: the last root id maps back to exit, the first interval id to 15
    // seconds.
    EXPECT_EQ(TrayCommandAt(menu.Menus()[0].back().id - 1).kind, TrayCommand::Kind::kExit);
    EXPECT_EQ(TrayCommandAt(menu.Menus()[1].front().id - 1).seconds, 15);
}

}  // namespace
}  // namespace pricelet
