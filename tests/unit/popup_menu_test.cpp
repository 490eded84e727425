/*
 * Checks PopupMenu, which keeps a menu tree as flat lists, the root at Menus()[0] and each submenu
 * after it, and numbers items in the order they are added, across submenus. Track shows the menu
 * through a MenuPresenter and turns the identifier the presenter returns back into an item
 * position. ScriptedPresenter returns a fixed answer and records where the menu was shown and how
 * many times.
 */
#include <gtest/gtest.h>

#include "window/popup_menu.h"

namespace pricelet {
namespace {

// Answers with a fixed identifier and remembers where the menu was shown.
class ScriptedPresenter final : public MenuPresenter {
  public:
    explicit ScriptedPresenter(int answer) : answer(answer) {}
    int Show(const PopupMenu&, int x, int y) override {
        shownAt = {x, y};
        ++shows;
        return answer;
    }
    int answer;
    std::pair<int, int> shownAt{-1, -1};
    int shows = 0;
};

TEST(PopupMenu, NumbersItemsInOrderOfAdditionAcrossSubmenus) {
    PopupMenu menu;
    ASSERT_TRUE(menu.BeginSubmenu("sub"));
    EXPECT_EQ(menu.AddItem("a", false), 0);
    EXPECT_EQ(menu.AddItem("b", true), 1);
    menu.EndSubmenu();
    menu.AddSeparator();
    EXPECT_EQ(menu.AddItem("c", false), 2);

    const auto& menus = menu.Menus();
    ASSERT_EQ(menus.size(), 2u);
    ASSERT_EQ(menus[0].size(), 3u);
    EXPECT_EQ(menus[0][0].kind, MenuEntry::Kind::kSubmenu);
    // A submenu entry holds the index of its own list in Menus(), here 1.
    EXPECT_EQ(menus[0][0].submenu, 1u);
    EXPECT_EQ(menus[0][1].kind, MenuEntry::Kind::kSeparator);
    EXPECT_EQ(menus[0][2].text, "c");
    // Positions run 0, 1, 2, but stored ids run one higher, so item c at position 2 has id 3, and
    // Track turns a returned 0 into -1 for a dismissed menu.
    EXPECT_EQ(menus[0][2].id, 3);
    ASSERT_EQ(menus[1].size(), 2u);
    EXPECT_EQ(menus[1][1].id, 2);
    EXPECT_TRUE(menus[1][1].checked);
    EXPECT_FALSE(menus[1][0].checked);
}

TEST(PopupMenu, EmptyTextAddsNothingAndTakesNoNumber) {
    PopupMenu menu;
    // Empty text returns -1 and uses up no position, so the next item still gets 0.
    EXPECT_EQ(menu.AddItem("", true), -1);
    EXPECT_EQ(menu.AddItem("first", false), 0);
    EXPECT_EQ(menu.Menus()[0].size(), 1u);
}

TEST(PopupMenu, EndSubmenuAtTheRootStaysAtTheRoot) {
    PopupMenu menu;
    menu.EndSubmenu();
    menu.EndSubmenu();
    menu.AddItem("x", false);
    ASSERT_EQ(menu.Menus().size(), 1u);
    EXPECT_EQ(menu.Menus()[0].size(), 1u);
}

TEST(PopupMenu, ResetStartsNumberingAgain) {
    PopupMenu menu;
    menu.BeginSubmenu("sub");
    menu.AddItem("a", false);
    menu.Reset();
    EXPECT_EQ(menu.Menus().size(), 1u);
    EXPECT_TRUE(menu.Menus()[0].empty());
    EXPECT_EQ(menu.AddItem("b", false), 0);
}

TEST(PopupMenu, TrackTranslatesTheChosenIdentifierIntoAPosition) {
    struct Case {
        int chosen;
        int expected;
    };
    // Three items: identifiers 1..3, nextId 4.
    const Case cases[] = {
        {0, -1},  // dismissed
        {1, 0},   // first item
        {3, 2},   // last item
        {4, 3},   // nextId itself still counts as an item's identifier
        {9, 9},   // beyond: passed through
    };
    for (const Case& c : cases) {
        PopupMenu menu;
        menu.AddItem("a", false);
        menu.AddItem("b", false);
        menu.AddItem("c", false);
        ScriptedPresenter presenter(c.chosen);
        // Ids from 0 up to nextId come back as id minus one, 0 giving -1; larger values pass
        // through unchanged.
        EXPECT_EQ(menu.Track(presenter, 11, 22), c.expected) << "chosen " << c.chosen;
        EXPECT_EQ(presenter.shownAt, std::make_pair(11, 22));
    }
}

}  // namespace
}  // namespace pricelet
