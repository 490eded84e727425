// The window's life: creation, the ways it closes and the tray click.
#include "common/paths.h"
#include "settings/setting_store.h"
#include "settings/settings_location.h"
#include "window/agreement_address.h"
#include "window/desktop_services.h"
#include "window/main_dialog.h"

namespace pricelet {

bool MainDialog::OnInitDialog() {
    const std::string settingsPath = SettingsFilePath(FolderOf(""));
    SettingStore& store = SettingStore::Instance();
    if (store.FilePath() != settingsPath) {
        store.SetFilePath(settingsPath);
    }
    store.RemoveAbandonedWrites();
    NoteStartPhase("settings");
    if (desktop.StartupRegistered()) {
        // A start at login shows no agreement: the market page loads at once.
        FetchMarketList();
        NoteStartPhase("market list");
        page.Navigate(MainPageUrl());
    } else {
        page.LoadAgreementPage();
    }
    return true;
}

void MainDialog::OnDestroy() {
    // Nothing has been agreed on the agreement page, so nothing is written.
    if (!IsAgreementAddress(CurrentUrl())) {
        SaveSettings();
    }
}

void MainDialog::OnCloseRequest() {
    window.EndProgram();
}

bool MainDialog::OnUserClose() {
    // On a market page, and on whatever page the window shows once the program
    // lives in the notification area (a page may lead the window elsewhere), the
    // program lives on there; only before that does the close button end it.
    if (IsMainPageShowing() || watch.TrayIconAdded()) {
        window.Hide();
        return true;
    }
    window.EndProgram();
    return false;
}

void MainDialog::OnShowWindow() {
    FitWindowToPage(true);
}

void MainDialog::OnTrayClick() {
    if (window.IsVisible()) {
        window.Hide();
        return;
    }
    ShowWindow();
}

}  // namespace pricelet
