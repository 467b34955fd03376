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
        {u"kalameh", u"\u06A9\u0644\u0645\u0647"},
        {u"salaam", u"\u0633\u0644\u0627\u0645"},
        {u"ketaab", u"\u06A9\u062A\u0627\u0628"},
        {u"shoma", u"\u0634\u0645\u0627"},
        {u"to", u"\u062A\u0648"},
        {u"aab", u"\u0622\u0628"},
        {u"aa", u"\u0622"},
        {u"aa`rab", u"\u0627\u0639\u0631\u0628"},
        {u"a`li", u"\u0639\u0644\u06CC"},
        {u"ali", u"\u0627\u0644\u06CC"},
        {u"raees", u"\u0631\u0623\u06CC\u0633"},
        {u"khaaneye", u"\u062E\u0627\u0646\u0647\u0654"},
        {u"khaneyeh", u"\u062E\u0646\u0647\u0654"},
        {u"khaneie", u"\u062E\u0646\u0647\u0654"},
        {u"eye", u"\u0647\u0654"},
        {u"neyehaa", u"\u0646\u06CC\u0647\u0627"}, // no ezafe before the end
        {u"niyehaa", u"\u0646\u06CC\u0647\u0627"},
        {u"een", u"\u0627\u06CC\u0646"},
        {u"e", u"\u0627"},
        {u"ee", u"\u0627\u06CC"},
        {u"in", u"\u0627\u06CC\u0646"},
        {u"i", u"\u0627\u06CC"},
        {u"ie", u"\u06CC"},
        {u"io", u"\u06CC\u0648"},
        {u"o", u"\u0627"},
        {u"oo", u"\u0627\u0648"},
        {u"u", u"\u06CC\u0648"},
        {u"tax", u"\u062A\u06A9\u0633"},
        {u"x", u"\u062E"},
        {u"xx", u"\u062E\u06A9\u0633"},
        {u"gh", u"\u0642"},
        {u"gh`", u"\u063A"},
        {u"q", u"\u0642"},
        {u"q`", u"\u063A"},
        {u"g`", u"\u06AF"},
        {u"j`", u"\u062C"},
        {u"gj", u"\u0698"},
        {u"jh", u"\u0698"},
        {u"zh", u"\u0698"},
        {u"z`", u"\u0638"},
        {u"ss", u"\u0633"},
        {u"tt", u"\u062A"},
        {u"s`", u"\u0635"},
        {u"t`", u"\u0637"},
        {u"h`", u"\u062D"},
        {u"e`", u"\u0626"},
        {u"meo", u"\u0645\u0626\u0648"},
        {u"chera", u"\u0686\u0631\u0627"},
        {u"phil", u"\u0641\u06CC\u0644"},
        {u"ua", u"\u06CC\u0648\u0627"},
        {u"sua", u"\u0633\u0648\u0627"},
        {u"b`", u"\u0628`"},
        {u"2b", u"2\u0628"},
        {u"Ab", u"A\u0628"},
        {u"ma'ni", u"\u0645'\u0646\u06CC"},
        {u"?,;", u"\u061F\u060C\u061B"},
        {u"w", u"\u0648"},
        {u"sea", u"\u0633\u06CC"},
        {u"baae", u"\u0628\u0623"},
        {u"baaee", u"\u0628\u0623\u06CC"},
        {u"baab", u"\u0628\u0627\u0628"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.latin.begin(), c.latin.end()));
        EXPECT_EQ(convertLatinWordByRules(c.latin), c.farsi);
    }
}

// A word is converted whole however long it is; nothing is cut at 1000 steps.
TEST(ConvertLatinWordByRules, ConvertsLongWordsWhole) {
    EXPECT_EQ(convertLatinWordByRules(std::u16string(1000, u'b')), std::u16string(1000, u'\u0628'));
    EXPECT_EQ(convertLatinWordByRules(std::u16string(1001, u'b')), std::u16string(1001, u'\u0628'));
    std::u16string pairs;
    for (int i = 0; i < 600; ++i) {
        pairs += u"sh";
    }
    EXPECT_EQ(convertLatinWordByRules(pairs), std::u16string(600, u'\u0634'));
    EXPECT_EQ(convertLatinWordByRules(std::u16string(5000, u'd') + u"x"),
              std::u16string(5000, u'\u062F') + u"\u06A9\u0633");
}

TEST(IsLatinVowel, SixLowerCaseVowels) {
    for (const char16_t c : std::u16string_view(u"aioyue")) {
        EXPECT_TRUE(isLatinVowel(c)) << static_cast<char>(c);
    }
    for (const char16_t c : std::u16string_view(u"AEbz`'\u0627")) {
        EXPECT_FALSE(isLatinVowel(c)) << static_cast<int>(c);
    }
    EXPECT_FALSE(isLatinVowel(0));
}

} // namespace
} // namespace tolvirak
