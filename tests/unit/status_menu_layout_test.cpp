#include "window/status_menu_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "window/tray_menu.h"

namespace pricelet {
namespace {

// The tree a panel reads, flattened to one line per entry: depth, kind, label, mark.
void Flatten(const StatusMenuNode& node, int depth, std::string& out) {
    for (const StatusMenuNode& child : node.children) {
        out += std::to_string(depth) + " ";
        out += child.separator ? "-" : child.submenu ? "sub " + child.label : child.label;
        out += child.checked ? " *" : "";
        out += "\n";
        Flatten(child, depth + 1, out);
    }
}

// The real tray menu: its submenu, separators, marks and mnemonics as a panel
// shows them, and every item's id the command it runs there.
TEST(StatusMenuLayout, TheTrayMenuAsAPanelReadsIt) {
    PopupMenu menu;
    TrayMenuState state;
    state.switches.balloonForNews = false;
    BuildTrayMenu(menu, state);
    const StatusMenuNode root = StatusMenuLayout(menu);
    std::string flat;
    Flatten(root, 1, flat);
    EXPECT_EQ(flat.substr(0, flat.find("\n1 -\n", flat.find("1時間"))),
              "1 sub 更新頻度(_U)\n2 15秒\n2 30秒\n2 1分 *\n2 5分\n2 10分\n2 30分\n2 1時間");
    EXPECT_NE(flat.find("1 バルーン通知(価格)(_B) *\n1 バルーン通知(速報)(_Q)\n"),
              std::string::npos)
        << flat;
    EXPECT_NE(flat.find("1 終了(_X)\n"), std::string::npos) << flat;

    // Every id is unique, and an item's id is its command's.
    std::vector<int> ids;
    const auto collect = [&](const auto& self, const StatusMenuNode& node) -> void {
        for (const StatusMenuNode& child : node.children) {
            ids.push_back(child.id);
            self(self, child);
        }
    };
    collect(collect, root);
    std::vector<int> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    const StatusMenuNode& sixty = root.children[0].children[2];
    EXPECT_EQ(TrayCommandAt(menu.PositionOf(sixty.id)).seconds, 60.0);
    EXPECT_EQ(FindStatusMenuNode(root, sixty.id), &sixty);
    EXPECT_EQ(FindStatusMenuNode(root, 0), &root);
    EXPECT_EQ(FindStatusMenuNode(root, 9999), nullptr);
    EXPECT_EQ(FindStatusMenuNode(root, root.children[0].id), &root.children[0]);
}

TEST(StatusMenuLayout, MnemonicsInDBusMenuSpelling) {
    const struct {
        const char* text;
        const char* label;
    } cases[] = {
        {"終了(&X)", "終了(_X)"}, {"A && B", "A & B"}, {"snake_case", "snake__case"},
        {"&&&Go", "&_Go"},        {"plain", "plain"},  {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DBusMenuLabel(c.text), c.label) << c.text;
    }
}

}  // namespace
}  // namespace pricelet
