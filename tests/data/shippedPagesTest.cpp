// The shipped help page and product picture.

#include "platform/forms/pngPictureU.h"

#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utf8.h>

namespace tolvirak {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::filesystem::path dataFolder = TOLVIRAK_DATA_DIR;

// Reads the whole file in binary mode, so line ends stay as stored. A file that cannot be opened
// records a failure and gives an empty string.
std::string contentOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ShippedPagesTest, ProductPictureIsA229By228Png) {
    const TPicture picture = loadPngPicture(dataFolder / "pictures" / "tolvirak.png");
    EXPECT_EQ(picture.Width, 229);
    EXPECT_EQ(picture.Height, 228);
    // Transparent around the rounded tile, opaque inside it.
    EXPECT_EQ(picture.pixels.at(0) >> 24, 0u);
    // Row 114, column 20: the index 114 × 229 + 20 = 26126 lies inside the tile.
    EXPECT_EQ(picture.pixels.at(114 * 229 + 20) >> 24, 0xFFu);
}

class ShippedHelpPageTest : public ::testing::Test {
protected:
    // The fixture reads the page afresh for each test.
    const std::string page = contentOf(dataFolder / "help" / "help.html");
};

TEST_F(ShippedHelpPageTest, IsRightToLeftPersianInUtf8) {
    EXPECT_TRUE(utf8::is_valid(page.begin(), page.end()));
    EXPECT_THAT(page, HasSubstr("<html dir=\"rtl\" lang=\"fa\">"));
    EXPECT_THAT(page, HasSubstr("<meta charset=\"utf-8\">"));
}

TEST_F(ShippedHelpPageTest, NeedsNothingFromOutside) {
    // Attributes, tags, CSS references and schemes that would load something from outside the
    // file. "//" also catches protocol-relative addresses.
    for (const char* outside : {"src=", "<link", "<script", "<img", "<iframe", "<object", "url(",
                                "@import", "http:", "https:", "file:", "//"}) {
        EXPECT_THAT(page, Not(HasSubstr(outside))) << outside;
    }
    // Every link stays on the page and finds its target.
    const std::regex href("href=\"([^\"]*)\"");
    int links = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), href);
         it != std::sregex_iterator(); ++it, ++links) {
        const std::string target = (*it)[1];
        // Only same-page anchors are allowed, and each must match an id on the page: href="#keys"
        // needs id="keys".
        ASSERT_TRUE(target.starts_with("#")) << target;
        EXPECT_THAT(page, HasSubstr("id=\"" + target.substr(1) + "\"")) << target;
    }
    // Guards against the regex matching nothing, which would let the loop pass trivially.
    EXPECT_GT(links, 10);
}

TEST_F(ShippedHelpPageTest, TellsOfEveryCommandOfTheRibbonTabAndTheKeys) {
    for (const char* caption :
         {"آغاز تبدیل خودکار", "پایان تبدیل خودکار", "تبدیل منتخب به فارسی", "خواندن از راست",
          "خواندن از چپ", "ویرایش لاتین", "کلمات جایگزین", "ویرایش حروف", "ورود اعداد",
          "ورود نشانه‌ها", "تبدیل اعداد", "فاصلهٔ مجازی", "عبارت", "ارسال نامه",
          "ارسال به صورت پیوست", "خطاطی", "راهنما", "دریافت نگارش جدید", "درباره",
          // The letter editor's controls.
          "افزودن حرف", "تبدیل تازه", "بخاطرسپاری تبدیل", "قبول", "انصراف",
          // The keys.
          "Ctrl+Space", "Ctrl+T", "<kbd>Space</kbd>", "<kbd>Enter</kbd>"}) {
        EXPECT_THAT(page, HasSubstr(caption)) << caption;
    }
}

} // namespace
} // namespace tolvirak
