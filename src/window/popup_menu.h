// The tray menu as data: built item by item, shown by the platform, and the chosen
// command translated back into the position of its item in the order of addition.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pricelet {

struct MenuEntry {
    enum class Kind { kItem, kSeparator, kSubmenu };
    Kind kind = Kind::kItem;
    std::string text;         // items and submenus; "&" marks the mnemonic
    bool checked = false;     // items
    int id = 0;               // items: command identifier, 1 for the first item added
    std::size_t submenu = 0;  // submenus: index of the menu in PopupMenu::Menus()
};

class PopupMenu;

// Shows a built menu and waits for the user.
class MenuPresenter {
  public:
    virtual ~MenuPresenter() = default;
    // The chosen item's identifier, or 0 when the menu was dismissed.
    virtual int Show(const PopupMenu& menu, int x, int y) = 0;
};

class PopupMenu {
  public:
    PopupMenu() { Reset(); }

    // Empties the builder and begins the root menu; the next item gets identifier 1.
    void Reset();
    // Begins a menu that receives the following items; a non-empty text also hangs
    // it into the current menu as a submenu entry.
    bool BeginSubmenu(const std::string& text);
    // Goes back to the menu that was receiving items before the current one.
    void EndSubmenu();
    // Position of the new item (its identifier minus 1), or -1 for an empty text.
    int AddItem(const std::string& text, bool checked);
    void AddSeparator();
    // Shows the root menu; the chosen item's position, or -1 when nothing was chosen.
    int Track(MenuPresenter& presenter, int x, int y) const;
    // The position of the item with identifier `id` (0: nothing chosen, -1).
    int PositionOf(int id) const;

    // Menu 0 is the root; submenu entries refer to the others by index.
    const std::vector<std::vector<MenuEntry>>& Menus() const { return menus; }

  private:
    std::vector<std::vector<MenuEntry>> menus;
    std::vector<std::size_t> parents;
    std::size_t current = 0;
    int nextId = 1;
    // Items added while `current` names no menu land here and are never shown.
    std::vector<MenuEntry> lost;

    std::vector<MenuEntry>& CurrentMenu();
};

}  // namespace pricelet
