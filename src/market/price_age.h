// How old the price on show is, and the note that says so: a ticker whose
// exchange has stopped, or that stops answering, must not leave a price that
// looks current.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pricelet {

// When the price on show was current: the time its ticker says it was quoted,
// when the ticker says, and when the ticker answered with it. Calendar
// seconds since 1970-01-01 UTC.
struct PriceTimes {
    std::optional<std::int64_t> quotedAt;
    std::int64_t answeredAt = 0;
};

// A price is called old once it is older than three update intervals, so a
// single slow or failed update says nothing, and never before five minutes,
// since exchanges that quote seconds apart still go quiet for a minute or two.
inline constexpr std::int64_t kOldPriceIntervals = 3;
inline constexpr std::int64_t kOldPriceLeastSeconds = 300;
std::int64_t OldPriceAfterSeconds(std::uint32_t intervalMs);

// Seconds the price has been old at `now`, counted from the older of its quote
// time and its answer (a quote time after the answer is a skewed clock's, and
// the answer counts); none while it is no older than `oldAfterSeconds`.
std::optional<std::int64_t> OldPriceAge(const PriceTimes& times, std::int64_t now,
                                        std::int64_t oldAfterSeconds);

// "(12分前の価格)": the age in seconds under a minute, in minutes under an
// hour, in hours under a day, else in days, each rounded down.
inline constexpr std::string_view kPriceAgeNoteOpen = "(";
inline constexpr std::string_view kPriceAgeNoteClose = "前の価格)";
std::string PriceAgeNote(std::int64_t ageSeconds);
// True for a line PriceAgeNote wrote, so what shows the tooltip's lines
// elsewhere (the label beside the icon) can carry the age with the price.
bool IsPriceAgeNote(std::string_view line);

// The note for a price at `now`; empty while it is fresh.
std::string PriceAgeText(const PriceTimes& times, std::int64_t now, std::int64_t oldAfterSeconds);

}  // namespace pricelet
