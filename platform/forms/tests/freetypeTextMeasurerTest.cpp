/*
 * Checks the platform text measurer against real fonts, with each result compared with another
 * measurement rather than a fixed pixel count. The width helper measures with a default TFont at
 * the given size, 8 unless a test asks for another. The tests cover Persian joining and the
 * zero-width non-joiner, scaling with size, and the line height of empty text.
 */
#include "platform/forms/platformTextMeasurerU.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

class FreetypeTextMeasurerTest : public ::testing::Test {
protected:
    int width(std::u16string_view text, int size = 8) {
        TFont font;
        font.Size = size;
        return measurer->textExtent(font, text).width;
    }

    std::unique_ptr<TtextMeasurer> measurer = createPlatformTextMeasurer();
};

TEST_F(FreetypeTextMeasurerTest, PersianIsShapedIntoJoinedForms) {
    // Joined forms are narrower than the letters standing alone.
    const int joined = width(u"کلمه");
    const int apart = width(u"ک") + width(u"ل") + width(u"م") + width(u"ه");
    EXPECT_GT(joined, 0);
    EXPECT_LT(joined, apart);
    // A virtual space breaks the joining, so the word widens.
    EXPECT_GT(width(u"می\u200Cرود"), width(u"میرود"));
}

TEST_F(FreetypeTextMeasurerTest, SizeScalesWidthAndHeight) {
    TFont small;
    TFont large;
    large.Size = 26;
    const TtextExtent smallExtent = measurer->textExtent(small, u"kalameh");
    const TtextExtent largeExtent = measurer->textExtent(large, u"kalameh");
    // 26 is more than three times the default size of 8, so both sides should grow more than
    // twice.
    EXPECT_GT(largeExtent.width, 2 * smallExtent.width);
    EXPECT_GT(largeExtent.height, 2 * smallExtent.height);
    EXPECT_GE(smallExtent.height, small.pixelHeight());
}

TEST_F(FreetypeTextMeasurerTest, EmptyTextHasNoWidthButALineHeight) {
    TFont font;
    const TtextExtent empty = measurer->textExtent(font, u"");
    EXPECT_EQ(empty.width, 0);
    // Empty text still measures one line, as high as a single character.
    EXPECT_EQ(empty.height, measurer->textExtent(font, u"x").height);
}

} // namespace
} // namespace tolvirak
