#include "engine/convert_by_ruleU.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

TEST(ConvertLatinWordByRules, RuleTable) {
    struct Tcase {
        std::u16string latin;
        std::u16string farsi;
    };
    const Tcase cases[] = {
        {u"", u""},
        {u"kalameh", u"کلمه"},
        {u"salaam", u"سلام"},
        {u"ketaab", u"کتاب"},
        {u"shoma", u"شما"},
        {u"to", u"تو"},
        {u"aab", u"آب"},
        {u"aa", u"آ"},
        {u"aa`rab", u"اعرب"},
        {u"a`li", u"علی"},
        {u"ali", u"الی"},
        {u"raees", u"رأیس"},
        {u"khaaneye", u"خانه\u0654"},
        {u"khaneyeh", u"خنه\u0654"},
        {u"khaneie", u"خنه\u0654"},
        {u"eye", u"ه\u0654"},
        {u"neyehaa", u"نیها"}, // no ezafe before the end
        {u"niyehaa", u"نیها"},
        {u"een", u"این"},
        {u"e", u"ا"},
        {u"ee", u"ای"},
        {u"in", u"این"},
        {u"i", u"ای"},
        {u"ie", u"ی"},
        {u"io", u"یو"},
        {u"o", u"ا"},
        {u"oo", u"او"},
        {u"u", u"یو"},
        {u"tax", u"تکس"},
        {u"x", u"خ"},
        {u"xx", u"خکس"},
        {u"gh", u"ق"},
        {u"gh`", u"غ"},
        {u"q", u"ق"},
        {u"q`", u"غ"},
        {u"g`", u"گ"},
        {u"j`", u"ج"},
        {u"gj", u"ژ"},
        {u"jh", u"ژ"},
        {u"zh", u"ژ"},
        {u"z`", u"ظ"},
        {u"ss", u"س"},
        {u"tt", u"ت"},
        {u"s`", u"ص"},
        {u"t`", u"ط"},
        {u"h`", u"ح"},
        {u"e`", u"ئ"},
        {u"meo", u"مئو"},
        {u"chera", u"چرا"},
        {u"phil", u"فیل"},
        {u"ua", u"یوا"},
        {u"sua", u"سوا"},
        {u"b`", u"ب`"},
        {u"2b", u"2ب"},
        {u"Ab", u"Aب"},
        {u"ma'ni", u"م'نی"},
        {u"?,;", u"؟،؛"},
        {u"w", u"و"},
        {u"sea", u"سی"},
        {u"baae", u"بأ"},
        {u"baaee", u"بأی"},
        {u"baab", u"باب"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.latin.begin(), c.latin.end()));
        EXPECT_EQ(convertLatinWordByRules(c.latin), c.farsi);
    }
}

// A word is converted whole however long it is; nothing is cut at 1000 steps.
TEST(ConvertLatinWordByRules, ConvertsLongWordsWhole) {
    EXPECT_EQ(convertLatinWordByRules(std::u16string(1000, u'b')), std::u16string(1000, u'ب'));
    EXPECT_EQ(convertLatinWordByRules(std::u16string(1001, u'b')), std::u16string(1001, u'ب'));
    std::u16string pairs;
    for (int i = 0; i < 600; ++i) {
        pairs += u"sh";
    }
    EXPECT_EQ(convertLatinWordByRules(pairs), std::u16string(600, u'ش'));
    EXPECT_EQ(convertLatinWordByRules(std::u16string(5000, u'd') + u"x"),
              std::u16string(5000, u'د') + u"کس");
}

TEST(IsLatinVowel, SixLowerCaseVowels) {
    for (const char16_t c : std::u16string_view(u"aioyue")) {
        EXPECT_TRUE(isLatinVowel(c)) << static_cast<char>(c);
    }
    for (const char16_t c : std::u16string_view(u"AEbz`'ا")) {
        EXPECT_FALSE(isLatinVowel(c)) << static_cast<int>(c);
    }
    EXPECT_FALSE(isLatinVowel(0));
}

} // namespace
} // namespace tolvirak
