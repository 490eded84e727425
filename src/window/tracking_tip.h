// The licence tooltip of the agreement page: a tooltip window that has no window
// until the code that first shows it attaches one.
#pragma once

#include <string>

#include "window/tip_window.h"

namespace pricelet {

class TrackingTip {
  public:
    // The window is owned by whoever attaches it and must outlive this object, or
    // be detached with nullptr first.
    void Attach(TipWindow* window) { tip = window; }
    bool HasWindow() const { return tip != nullptr; }
    TipWindow* Window() const { return tip; }

    // False when there is no window yet.
    bool Activate(bool show);
    bool TrackPosition(int x, int y);
    // Replaces the text and shows the tooltip, or hides it for the empty text;
    // false, and nothing sent, when the text is the one already held.
    bool SetText(const std::string& newText);

    const std::string& Text() const { return text; }

  private:
    TipWindow* tip = nullptr;
    std::string text;
};

}  // namespace pricelet
