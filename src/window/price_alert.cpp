/*
 * Tracks for each limit whether the price's side is known and whether the limit is armed; Observe
 * fires a limit only when the price reaches it while armed, and SetLimits or Reset forget both
 * states.
 */
#include "window/price_alert.h"

namespace pricelet {

void PriceAlert::SetLimits(const AlertSettings& settings) {
    limits = settings;
    Reset();
}

void PriceAlert::Reset() {
    upper = {};
    lower = {};
}

std::optional<AlertCrossing> PriceAlert::Observe(double value) {
    // The negated test also drops NaN.
    if (!limits.enabled || !(value > 0.0)) {
        return std::nullopt;
    }
    std::optional<AlertCrossing> crossing;
    if (limits.upper) {
        const double limit = *limits.upper;
        if (!upper.known) {
            // A first price at or above the limit leaves it unarmed, so nothing fires until the
            // price has fallen back.
            upper = {true, value < limit};
        } else if (upper.armed && value >= limit) {
            upper.armed = false;
            crossing = AlertCrossing::kRoseToUpper;
        } else if (!upper.armed && value < limit * (1.0 - kAlertRearmMargin)) {
            upper.armed = true;
        }
    }
    if (limits.lower) {
        const double limit = *limits.lower;
        if (!lower.known) {
            lower = {true, value > limit};
        } else if (lower.armed && value <= limit) {
            lower.armed = false;
            crossing = AlertCrossing::kFellToLower;
        } else if (!lower.armed && value > limit * (1.0 + kAlertRearmMargin)) {
            lower.armed = true;
        }
    }
    return crossing;
}

}  // namespace pricelet
