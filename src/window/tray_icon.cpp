#include "window/tray_icon.h"

#include "common/text.h"

namespace pricelet {

TrayIcon::TrayIcon(TrayBackend& backend) : backend(&backend) {}

void TrayIcon::Add() {
    const bool accepted = backend->Add(kIconTrayUnchanged, kTrayStartTip);
    iconId = kTrayIconId;
    added = accepted;
}

bool TrayIcon::SetTip(const std::string& text) {
    return backend->SetTip(Utf8Prefix(text, kTrayTipMaxChars));
}

bool TrayIcon::SetIcon(int id) {
    if (!added) {
        return false;
    }
    return backend->SetIcon(id);
}

bool TrayIcon::ShowBalloon(const std::string& title, const std::string& text, int timeoutMs,
                           int id) {
    if (!added) {
        return false;
    }
    return backend->ShowBalloon(Utf8Prefix(title, kBalloonTitleMaxChars),
                                Utf8Prefix(text, kBalloonTextMaxChars), timeoutMs,
                                id < 0 ? kIconStandardInformation : id);
}

void TrayIcon::Remove() {
    if (!added) {
        return;
    }
    backend->Remove();
    added = false;
}

}  // namespace pricelet
