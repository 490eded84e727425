/*
 * Tests of StartTicksOfStat, which takes the start time out of a line laid out like
 * /proc/<pid>/stat and rejects lines it cannot parse. The file also tests StartOrder's ordering of
 * processes by start tick and then by pid.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/start_order.h"

namespace pricelet {
namespace {

// The fields of a status line after the name, with `ticks` as the start time.
std::string FieldsAfterName(const std::string& ticks) {
    // With the pid and the name, `ticks` lands in field 22, the start-time field of a stat line.
    // More fields follow, so the parser must stop at that field.
    return " S 1 2 3 0 -1 4194304 94 0 0 0 0 0 0 0 20 0 1 0 " + ticks +
           " 3129344 419 18446744073709551615 0 0\n";
}

TEST(StartTicksOfStat, Table) {
    struct Case {
        const char* name;
        std::string stat;
        std::optional<unsigned long long> expected;
    };
    // The row "(a) b (c))" shows that the name ends at the last ")". 18446744073709551615 is the
    // largest 64-bit unsigned value, and one more is rejected as overflow. Trailing letters and a
    // minus sign are rejected too.
    const Case cases[] = {
        {"plain name", "4242 (pricelet)" + FieldsAfterName("1187017"), 1187017},
        {"name with spaces and parentheses", "4242 (a) b (c))" + FieldsAfterName("77"), 77},
        {"start time ends the line", "4242 (pricelet) S 1 2 3 0 -1 4 9 0 0 0 0 0 0 0 20 0 1 0 5\n",
         5},
        {"largest tick count", "1 (p)" + FieldsAfterName("18446744073709551615"),
         18446744073709551615ULL},
        {"tick count too large", "1 (p)" + FieldsAfterName("18446744073709551616"), std::nullopt},
        {"start time not a number", "1 (p)" + FieldsAfterName("12x"), std::nullopt},
        {"negative start time", "1 (p)" + FieldsAfterName("-5"), std::nullopt},
        {"line cut before the start time", "4242 (pricelet) S 1 2 3 0 -1", std::nullopt},
        {"no name", "4242 pricelet S 1 2 3", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StartTicksOfStat(c.stat), c.expected) << c.name;
    }
}

TEST(StartOrder, LaterTickWinsOverPidThenPidOrdersOneTick) {
    // A later tick orders after an earlier one even when its pid is smaller.
    EXPECT_LT((StartOrder{100, 900}), (StartOrder{101, 5}));
    EXPECT_LT((StartOrder{100, 5}), (StartOrder{100, 6}));
    EXPECT_EQ((StartOrder{100, 5}), (StartOrder{100, 5}));
}

}  // namespace
}  // namespace pricelet
