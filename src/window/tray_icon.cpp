/*
 * Sits between the tray's callers and a TrayBackend. shownTip, shownPicture and shownLabel
 * remember what the backend last accepted, so an unchanged value is not sent again. A refused call
 * clears that memory, so the next call tries again. SetIcon, ShowBalloon and Remove do nothing
 * until Add has been accepted, while tips are cut by Utf8Prefix and kept whether or not the icon
 * was added.
 */
#include "window/tray_icon.h"

#include "common/text.h"

namespace pricelet {

TrayIcon::TrayIcon(TrayBackend& backend) : backend(&backend) {}

void TrayIcon::Add() {
    const bool accepted = backend->Add(kIconTrayUnchanged, kTrayStartTip);
    added = accepted;
    shownTip.reset();
    shownPicture.reset();
    if (accepted) {
        shownTip = kTrayStartTip;
        shownPicture = kIconTrayUnchanged;
    }
    // The tip is kept even when Add was refused, so the label beside the icon still follows it.
    tip = kTrayStartTip;
    SendLabel();
}

bool TrayIcon::SetTip(const std::string& text) {
    tip = Utf8Prefix(text, kTrayTipMaxChars);
    SendLabel();
    if (shownTip == tip) {
        return true;
    }
    const bool accepted = backend->SetTip(tip);
    shownTip.reset();
    if (accepted) {
        shownTip = tip;
    }
    return accepted;
}

void TrayIcon::ShowPriceBesideIcon(bool shown) {
    priceBesideIcon = shown;
    SendLabel();
}

void TrayIcon::SendLabel() {
    // With the price hidden, the label is the empty one, which clears any text beside the icon.
    TrayLabel label = priceBesideIcon ? TrayLabelFor(tip) : TrayLabel{};
    if (label == shownLabel) {
        return;
    }
    backend->SetLabel(label.text, label.guide);
    shownLabel = std::move(label);
}

bool TrayIcon::SetIcon(int id) {
    if (!added) {
        return false;
    }
    if (shownPicture == id) {
        return true;
    }
    const bool accepted = backend->SetIcon(id);
    shownPicture.reset();
    if (accepted) {
        shownPicture = id;
    }
    return accepted;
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
    shownTip.reset();
    shownPicture.reset();
}

}  // namespace pricelet
