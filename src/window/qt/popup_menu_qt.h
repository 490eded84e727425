// The tray menu's model (PopupMenu) as a QMenu: what the XEmbed path shows at the
// pointer, and what a StatusNotifierItem host reads over DBusMenu.
#pragma once

#include "window/popup_menu.h"

class QMenu;

namespace pricelet {

// Makes `target` show `source`: rebuilt when the entries differ, otherwise only
// the marks are brought up to date, so the entries keep the identities a host
// already knows. Each item's action carries its identifier as data.
void SyncQMenu(QMenu& target, const PopupMenu& source);

}  // namespace pricelet
