/*
 * Checks that userDecimalSeparator yields a nonempty separator of at most three UTF-16 units, and
 * that TscopedDecimalSeparator overrides nest: the innermost live one wins, and as each ends, the
 * one outside it returns, finally the platform's value.
 */
#include "platform/locale/decimalSeparatorU.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

TEST(DecimalSeparator, ThePlatformGivesOne) {
    const std::u16string separator = userDecimalSeparator();
    EXPECT_FALSE(separator.empty());
    EXPECT_LE(separator.size(), 3u);
}

TEST(DecimalSeparator, AnOverrideWinsUntilItEnds) {
    const std::u16string platform = userDecimalSeparator();
    {
        TscopedDecimalSeparator comma(u",");
        EXPECT_EQ(userDecimalSeparator(), u",");
        {
            TscopedDecimalSeparator momayyez(u"٫");
            EXPECT_EQ(userDecimalSeparator(), u"٫");
        }
        EXPECT_EQ(userDecimalSeparator(), u",");
    }
    EXPECT_EQ(userDecimalSeparator(), platform);
}

} // namespace
} // namespace tolvirak
