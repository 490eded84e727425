// A tooltip window that the program places itself (it does not follow the
// mouse), as the platform provides it.
#pragma once

#include <string>

namespace pricelet {

class TipWindow {
  public:
    virtual ~TipWindow() = default;
    // Shows or hides the tooltip at its tracked position.
    virtual void Activate(bool show) = 0;
    // Moves the tooltip's top-left corner to the screen point.
    virtual void TrackPosition(int x, int y) = 0;
    virtual void UpdateText(const std::string& text) = 0;
};

}  // namespace pricelet
