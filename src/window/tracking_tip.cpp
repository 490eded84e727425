/*
 * Forwards show, move and text changes to the attached tip window, and returns false where no
 * window is attached yet.
 */
#include "window/tracking_tip.h"

namespace pricelet {

bool TrackingTip::Activate(bool show) {
    if (tip == nullptr) {
        return false;
    }
    tip->Activate(show);
    return true;
}

bool TrackingTip::TrackPosition(int x, int y) {
    if (tip == nullptr) {
        return false;
    }
    tip->TrackPosition(x, y);
    return true;
}

bool TrackingTip::SetText(const std::string& newText) {
    if (newText == text) {
        return false;
    }
    text = newText;
    // The text is stored before the window check, so it is held even while no window is attached.
    if (!text.empty()) {
        if (tip != nullptr) {
            tip->UpdateText(text);
        }
        Activate(true);
    } else {
        Activate(false);
    }
    return true;
}

}  // namespace pricelet
