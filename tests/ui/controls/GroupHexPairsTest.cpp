#include "ui/controls/GroupHexPairs.h"

#include <gtest/gtest.h>

namespace {

TEST(GroupHexPairs, SplitsIntoPairs)
{
    const struct {
        const char* text;
        const char* grouped;
    } cases[] = {
        { "", "" },
        { "A", "" },
        { "AB", "" }, // a single pair gives nothing
        { "ABC", "AB C" },
        { "ABCD", "AB CD" },
        { "A1B2C", "A1 B2 C" },
        { "A1B2C3", "A1 B2 C3" },
        { "00112233445566778899AABBCCDDEEFF",
            "00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF" },
    };
    for (const auto& c : cases) EXPECT_EQ(GroupHexPairs(c.text), c.grouped) << c.text;
}

} // namespace
