/*
 * Checks BoundPageCopy, which trims an ElementProperties map in place to kMaxCopiedElements
 * elements, kMaxCopiedProperties properties per element and kMaxCopiedBytes bytes, and returns
 * true only when nothing had to go. Each case bounds a copy of its elements, then recounts the
 * elements, the properties of each and the bytes of ids, property names and values, and checks
 * that what was kept are the original's first elements in map order.
 */
#include "window/page_copy_bounds.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace pricelet {
namespace {

// Ids that sort in the order they are made.
std::string IdOf(std::size_t n) {
    // Sixteen bytes hold the 'e', the digits and the terminator; padding to seven digits makes
    // string order follow numeric order while n has at most seven digits, so map order is creation
    // order.
    char id[16];
    std::snprintf(id, sizeof id, "e%07zu", n);
    return id;
}

ElementProperties ManyElements(std::size_t count, std::size_t valueBytes) {
    ElementProperties elements;
    for (std::size_t i = 0; i < count; ++i) {
        elements[IdOf(i)] = {{"value", std::string(valueBytes, 'v')}};
    }
    return elements;
}

TEST(BoundPageCopy, KeepsTheFirstElementsThatFitAndSaysWhenItDroppedAny) {
    std::map<std::string, std::string> wide;
    for (std::size_t i = 0; i < kMaxCopiedProperties + 10; ++i) {
        wide["a" + IdOf(i)] = "x";
    }
    // An element of the full share of bytes, the id's included.
    const std::size_t bytesPerElement = kMaxCopiedBytes / 10;
    // Worked: the id is eight characters and "value" five, so ten elements of valueForShare bytes
    // each sum to exactly 10 * bytesPerElement, which integer division keeps at or below
    // kMaxCopiedBytes; one byte more per element pushes the tenth over.
    const std::size_t valueForShare =
        bytesPerElement - IdOf(0).size() - std::string("value").size();
    struct Case {
        const char* name;
        ElementProperties elements;
        bool whole;
        std::size_t kept;
    };
    const Case cases[] = {
        {"a market page", ManyElements(30, 20), true, 30},
        {"exactly the most elements", ManyElements(kMaxCopiedElements, 1), true,
         kMaxCopiedElements},
        {"three million ids' worth", ManyElements(3 * kMaxCopiedElements, 1), false,
         kMaxCopiedElements},
        {"exactly the most bytes", ManyElements(10, valueForShare), true, 10},
        {"one byte past the most bytes", ManyElements(10, valueForShare + 1), false, 9},
        {"an element of too many properties", {{"wide", wide}, {"z", {{"value", "1"}}}}, false, 2},
    };
    for (const Case& c : cases) {
        ElementProperties elements = c.elements;
        // In the wide case the element with too many properties is kept with its properties cut
        // down rather than dropped, so both elements survive and the property check below is what
        // catches it.
        EXPECT_EQ(BoundPageCopy(elements), c.whole) << c.name;
        ASSERT_EQ(elements.size(), c.kept) << c.name;
        std::size_t bytes = 0;
        for (const auto& [id, properties] : elements) {
            EXPECT_LE(properties.size(), kMaxCopiedProperties) << c.name;
            bytes += id.size();
            for (const auto& [name, value] : properties) {
                bytes += name.size() + value.size();
            }
        }
        EXPECT_LE(bytes, kMaxCopiedBytes) << c.name;
        // What is kept comes first, as it was.
        auto original = c.elements.begin();
        // Both maps iterate in key order, so walking the original from begin() alongside the
        // result checks that the kept ids are its leading ones.
        for (const auto& [id, properties] : elements) {
            EXPECT_EQ(id, original->first) << c.name;
            ++original;
        }
    }
}

}  // namespace
}  // namespace pricelet
