// The price alert's rule: a limit fires once when the price crosses it and
// arms again only after the price has gone back past it by a margin, so a
// price wobbling around the limit tells the user once, not every update.
#pragma once

#include <optional>

#include "settings/alert_settings.h"

namespace pricelet {

// How far past a limit, as a share of it, the price must go back before the
// limit can fire again.
inline constexpr double kAlertRearmMargin = 0.002;

enum class AlertCrossing { kRoseToUpper, kFellToLower };

class PriceAlert {
  public:
    // New limits (the dialog, or another market's): what was seen of the price
    // before is forgotten.
    void SetLimits(const AlertSettings& settings);
    const AlertSettings& Limits() const { return limits; }
    // Forgets which side of each limit the price was on; the next price only
    // finds that out again.
    void Reset();
    // Whether a price has been seen since the last reset.
    bool HasSeenPrice() const { return upper.known || lower.known; }

    // The price in the alerts' currency; 0 (or less) is no price known and
    // changes nothing. The first price seen only tells which side it is on.
    std::optional<AlertCrossing> Observe(double value);

  private:
    struct LimitState {
        bool known = false;
        bool armed = false;  // the price was on the far side: reaching the limit fires
    };

    AlertSettings limits;
    LimitState upper;
    LimitState lower;
};

}  // namespace pricelet
