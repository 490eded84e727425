#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "prices/price_source.h"

namespace pricelet::feed {

// The three ticker services in the shapes they answered with, member for member.
// Each gives nothing for a pair its service did not trade. Prices are those of
// `nowMicros`; the document's own time members say `quotedMicros`, when the
// price was quoted, which is earlier than now for a live price.

// Mt.Gox API v2 ticker of BTC in `currencyCode` ("USD").
std::optional<std::string> MtGoxTicker(const PriceSource& prices, std::string_view currencyCode,
                                       std::int64_t nowMicros, std::int64_t quotedMicros);

// BTC China ticker of `market` ("btccny").
std::optional<std::string> BtcChinaTicker(const PriceSource& prices, std::string_view market,
                                          std::int64_t nowMicros, std::int64_t quotedMicros);

// CoinDesk price index: `currencyCode` empty gives the USD/GBP/EUR form, a code
// gives USD beside that currency.
std::optional<std::string> CoinDeskTicker(const PriceSource& prices, std::string_view currencyCode,
                                          std::int64_t nowMicros, std::int64_t quotedMicros);

}  // namespace pricelet::feed
