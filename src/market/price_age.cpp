/*
 * Decides when the price on show counts as old and writes the note that says how old.
 * OldPriceAfterSeconds gives the threshold, OldPriceAge measures a price against it, PriceAgeNote
 * writes the age, and PriceAgeText joins the last two.
 */
#include "market/price_age.h"

#include <algorithm>

namespace pricelet {

std::int64_t OldPriceAfterSeconds(std::uint32_t intervalMs) {
    // Whole seconds, rounded down: 60000 ms gives max(180, 300) = 300, while 600000 ms gives 1800.
    const std::int64_t intervalSeconds = intervalMs / 1000;
    return std::max(kOldPriceIntervals * intervalSeconds, kOldPriceLeastSeconds);
}

std::optional<std::int64_t> OldPriceAge(const PriceTimes& times, std::int64_t now,
                                        std::int64_t oldAfterSeconds) {
    const std::int64_t since =
        times.quotedAt ? std::min(*times.quotedAt, times.answeredAt) : times.answeredAt;
    const std::int64_t age = now - since;
    // An age equal to the threshold still counts as fresh.
    if (age <= oldAfterSeconds) {
        return std::nullopt;
    }
    return age;
}

std::string PriceAgeNote(std::int64_t ageSeconds) {
    constexpr std::int64_t kMinute = 60;
    constexpr std::int64_t kHour = 60 * kMinute;
    constexpr std::int64_t kDay = 24 * kHour;
    std::string age;
    if (ageSeconds < kMinute) {
        // Every negative age, from a start time later than now, lands in this branch and shows as
        // 0.
        age = std::to_string(std::max<std::int64_t>(ageSeconds, 0)) + "秒";
    } else if (ageSeconds < kHour) {
        age = std::to_string(ageSeconds / kMinute) + "分";
    } else if (ageSeconds < kDay) {
        age = std::to_string(ageSeconds / kHour) + "時間";
    } else {
        age = std::to_string(ageSeconds / kDay) + "日";
    }
    return std::string(kPriceAgeNoteOpen) + age + std::string(kPriceAgeNoteClose);
}

bool IsPriceAgeNote(std::string_view line) {
    return line.starts_with(kPriceAgeNoteOpen) && line.ends_with(kPriceAgeNoteClose);
}

std::string PriceAgeText(const PriceTimes& times, std::int64_t now, std::int64_t oldAfterSeconds) {
    const std::optional<std::int64_t> age = OldPriceAge(times, now, oldAfterSeconds);
    return age ? PriceAgeNote(*age) : std::string();
}

}  // namespace pricelet
