/*
 * Mirrors a PopupMenu model into a QMenu. The model is a list of menus: index 0 is the top one,
 * and a submenu entry holds the index of its own list. Fill builds actions from one such list and
 * recurses into submenus. Walk compares a built menu with the model and can copy check marks onto
 * it. SyncQMenu walks once to compare, rebuilds only on a mismatch, then walks again to set the
 * marks.
 */
#include "window/qt/popup_menu_qt.h"

#include <QAction>
#include <QMenu>

namespace pricelet {

namespace {

void Fill(QMenu& target, const PopupMenu& source, std::size_t index) {
    for (const MenuEntry& entry : source.Menus()[index]) {
        switch (entry.kind) {
            case MenuEntry::Kind::kSeparator:
                target.addSeparator();
                break;
            case MenuEntry::Kind::kSubmenu: {
                QMenu* submenu = target.addMenu(QString::fromStdString(entry.text));
                Fill(*submenu, source, entry.submenu);
                break;
            }
            case MenuEntry::Kind::kItem: {
                QAction* action = target.addAction(QString::fromStdString(entry.text));
                // The item's identifier rides on the action, so a chosen action tells which item
                // it was.
                action->setData(entry.id);
                break;
            }
        }
    }
}

// Walks `target` alongside `source`: false at the first entry that differs.
// With `mark`, items take their check marks from the source on the way.
bool Walk(QMenu& target, const PopupMenu& source, std::size_t index, bool mark) {
    const std::vector<MenuEntry>& entries = source.Menus()[index];
    const QList<QAction*> actions = target.actions();
    // A different count fails at once, before any entry is compared.
    if (actions.size() != static_cast<qsizetype>(entries.size())) {
        return false;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& entry = entries[i];
        QAction* action = actions[static_cast<qsizetype>(i)];
        switch (entry.kind) {
            case MenuEntry::Kind::kSeparator:
                if (!action->isSeparator()) {
                    return false;
                }
                break;
            case MenuEntry::Kind::kSubmenu:
                // A submenu matches only if the action has a menu, the same text and, recursively,
                // the same entries.
                if (action->menu() == nullptr ||
                    action->text() != QString::fromStdString(entry.text) ||
                    !Walk(*action->menu(), source, entry.submenu, mark)) {
                    return false;
                }
                break;
            case MenuEntry::Kind::kItem:
                if (action->isSeparator() || action->menu() != nullptr ||
                    action->text() != QString::fromStdString(entry.text) ||
                    action->data().toInt() != entry.id) {
                    return false;
                }
                if (mark) {
                    // Only a marked item is checkable: an unmarked one shows no box.
                    action->setCheckable(entry.checked);
                    action->setChecked(entry.checked);
                }
                break;
        }
    }
    return true;
}

}  // namespace

void SyncQMenu(QMenu& target, const PopupMenu& source) {
    // With no menus there is no list 0 to read, so the menu is just emptied.
    if (source.Menus().empty()) {
        target.clear();
        return;
    }
    // A first pass sets no marks, so a walk that fails partway leaves no marks changed before the
    // rebuild. If only a check mark changed, this pass succeeds and the existing actions are kept.
    if (!Walk(target, source, 0, false)) {
        target.clear();
        Fill(target, source, 0);
    }
    // This pass always matches, since the menu either matched already or was just built, so it
    // only sets each item's mark.
    Walk(target, source, 0, true);
}

}  // namespace pricelet
