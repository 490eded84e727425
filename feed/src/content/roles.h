/*
 * Names the five service roles and converts between a role, its lower-case name and its index.
 * RoleNamed searches kRoles, so it finds only roles listed there.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace pricelet::feed {

// The five services the feed plays, each on its own port.
enum class Role { kVendor, kNews, kMtGox, kBtcChina, kCoinDesk };

constexpr std::array<Role, 5> kRoles{Role::kVendor, Role::kNews, Role::kMtGox, Role::kBtcChina,
                                     Role::kCoinDesk};

// The empty string is returned only for a value outside the enumerators.
constexpr std::string_view RoleName(Role role) {
    switch (role) {
        case Role::kVendor:
            return "vendor";
        case Role::kNews:
            return "news";
        case Role::kMtGox:
            return "mtgox";
        case Role::kBtcChina:
            return "btcchina";
        case Role::kCoinDesk:
            return "coindesk";
    }
    return "";
}

inline std::optional<Role> RoleNamed(std::string_view name) {
    for (const Role role : kRoles) {
        if (RoleName(role) == name) {
            return role;
        }
    }
    return std::nullopt;
}

// The index follows declaration order, from 0 for kVendor to 4 for kCoinDesk, the same order as
// kRoles.
constexpr std::size_t RoleIndex(Role role) {
    return static_cast<std::size_t>(role);
}

}  // namespace pricelet::feed
