/*
 * Builds the DBusMenu tree of a popup menu by walking its menu table from index 0, and finds nodes
 * in that tree by id. Separators and submenus take ids counted up from kStatusMenuStructureIds,
 * depth first in the order Fill meets them, so the same menu gets the same ids each time, while
 * items keep their own ids. Labels are respelled from ampersand mnemonics to underscore ones.
 */
#include "window/status_menu_layout.h"

namespace pricelet {

namespace {

void Fill(StatusMenuNode& parent, const PopupMenu& menu, std::size_t index, int& nextStructureId,
          std::size_t depth) {
    const auto& menus = menu.Menus();
    // A submenu that names itself or an ancestor would never end.
    if (index >= menus.size() || depth > menus.size()) {
        return;
    }
    for (const MenuEntry& entry : menus[index]) {
        StatusMenuNode node;
        switch (entry.kind) {
            case MenuEntry::Kind::kSeparator:
                node.id = nextStructureId++;
                node.separator = true;
                break;
            case MenuEntry::Kind::kSubmenu:
                node.id = nextStructureId++;
                node.submenu = true;
                node.label = DBusMenuLabel(entry.text);
                // The submenu's id is taken before its children's, so it is lower than every id
                // below it.
                Fill(node, menu, entry.submenu, nextStructureId, depth + 1);
                break;
            case MenuEntry::Kind::kItem:
                node.id = entry.id;
                node.label = DBusMenuLabel(entry.text);
                node.checked = entry.checked;
                break;
        }
        parent.children.push_back(std::move(node));
    }
}

}  // namespace

StatusMenuNode StatusMenuLayout(const PopupMenu& menu) {
    StatusMenuNode root;
    int nextStructureId = kStatusMenuStructureIds;
    Fill(root, menu, 0, nextStructureId, 0);
    return root;
}

const StatusMenuNode* FindStatusMenuNode(const StatusMenuNode& root, int id) {
    if (root.id == id) {
        return &root;
    }
    for (const StatusMenuNode& child : root.children) {
        if (const StatusMenuNode* found = FindStatusMenuNode(child, id)) {
            return found;
        }
    }
    return nullptr;
}

std::string DBusMenuLabel(const std::string& text) {
    std::string label;
    label.reserve(text.size());
    // For example "&Open" becomes "_Open", "A&&B" becomes "A&B" and "a_b" becomes "a__b".
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            label += "__";
        } else if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') {
            label += '&';
            ++i;
        } else if (c == '&') {
            label += '_';
        } else {
            label += c;
        }
    }
    return label;
}

}  // namespace pricelet
