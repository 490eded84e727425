/*
 * Builds menus as flat lists, menu 0 the root, with `parents` giving each list's return point and
 * `current` the list taking items; Track shows them through a presenter and maps its identifier
 * back to a position.
 */
#include "window/popup_menu.h"

namespace pricelet {

void PopupMenu::Reset() {
    menus.clear();
    parents.clear();
    lost.clear();
    nextId = 1;
    current = 0;
    // Makes menu 0 with parent 0, so EndSubmenu at the root stays at the root.
    BeginSubmenu("");
}

bool PopupMenu::BeginSubmenu(const std::string& text) {
    const std::size_t index = menus.size();
    if (!text.empty()) {
        MenuEntry entry;
        entry.kind = MenuEntry::Kind::kSubmenu;
        entry.text = text;
        entry.submenu = index;
        // Pushed before `current` moves, so the entry lands in the enclosing menu and points at
        // the index the new list is about to get.
        CurrentMenu().push_back(entry);
    }
    menus.emplace_back();
    parents.push_back(current);
    current = index;
    return true;
}

void PopupMenu::EndSubmenu() {
    if (current < menus.size() && current < parents.size()) {
        current = parents[current];
    }
}

int PopupMenu::AddItem(const std::string& text, bool checked) {
    if (text.empty()) {
        return -1;
    }
    MenuEntry entry;
    entry.text = text;
    entry.checked = checked;
    entry.id = nextId;
    CurrentMenu().push_back(entry);
    ++nextId;
    // The first item gets identifier 1 and position 0.
    return entry.id - 1;
}

void PopupMenu::AddSeparator() {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::kSeparator;
    CurrentMenu().push_back(entry);
}

int PopupMenu::Track(MenuPresenter& presenter, int x, int y) const {
    if (menus.empty()) {
        return -1;
    }
    return PositionOf(presenter.Show(*this, x, y));
}

int PopupMenu::PositionOf(int id) const {
    // Identifiers past the last one handed out are passed through unchanged, so a
    // presenter that answers something odd is not mistaken for a known item.
    return id <= nextId ? id - 1 : id;
}

std::vector<MenuEntry>& PopupMenu::CurrentMenu() {
    if (current < menus.size()) {
        return menus[current];
    }
    return lost;
}

}  // namespace pricelet
