// The tray menu: built from the present state at every right click, and the
// command behind each of its items.
#include "window/alert_form.h"
#include "window/desktop_services.h"
#include "window/main_dialog.h"
#include "window/tray_menu.h"

namespace pricelet {

void MainDialog::OnTrayMenu() {
    int x = 0;
    int y = 0;
    desktop.CursorPosition(x, y);
    PopupMenu menu;
    BuildCurrentTrayMenu(menu);
    // The menu runs its own event loop: timer ticks go on while it is open, and
    // the command acts on the state at the moment it closes.
    RunTrayMenuCommand(menu.Track(desktop, x, y));
}

void MainDialog::BuildCurrentTrayMenu(PopupMenu& menu) {
    BuildTrayMenu(menu, {watch.Switches(), desktop.StartupRegistered()});
}

void MainDialog::RunTrayMenuCommand(int position) {
    const TrayCommand command = TrayCommandAt(position);
    if (watch.RunTrayCommand(command)) {
        return;
    }
    switch (command.kind) {
        case TrayCommand::Kind::kToggleStartup:
            desktop.ToggleStartupRegistration();
            break;
        case TrayCommand::Kind::kEditAlert:
            EditAlert();
            break;
        case TrayCommand::Kind::kExit:
            window.EndProgram();
            break;
        default:
            break;
    }
}

void MainDialog::EditAlert() {
    const MarketDescription& market = watch.Market();
    AlertDialogContent content;
    content.form = AlertFormOf(watch.Alert());
    content.marketUnit = market.format.currencyUnit;
    desktop.EditAlert(content, [this, section = market.iniSection](const AlertSettings& alert) {
        SaveAlert(section, alert);
    });
}

}  // namespace pricelet
