// The tray menu as a StatusNotifierItem panel reads it over DBusMenu: a tree of
// entries, each with its id and the properties the protocol names. Items keep
// their command identifiers as ids, so a click from a panel that read an older
// layout still runs the command it showed.
#pragma once

#include <string>
#include <vector>

#include "window/popup_menu.h"

namespace pricelet {

struct StatusMenuNode {
    int id = 0;  // 0: the root
    bool separator = false;
    bool submenu = false;
    std::string label;  // mnemonic marked with "_"
    bool checked = false;
    std::vector<StatusMenuNode> children;

    bool operator==(const StatusMenuNode&) const = default;
};

// Ids of separators and submenus, which carry no command; items' ids stay below.
inline constexpr int kStatusMenuStructureIds = 10000;

StatusMenuNode StatusMenuLayout(const PopupMenu& menu);

// The node with id `id`, or nullptr.
const StatusMenuNode* FindStatusMenuNode(const StatusMenuNode& root, int id);

// A menu text with "&" mnemonics ("&&" a plain "&") in DBusMenu's spelling,
// where "_" marks the mnemonic and "__" is a plain underscore.
std::string DBusMenuLabel(const std::string& text);

}  // namespace pricelet
