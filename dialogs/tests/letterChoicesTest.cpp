/*
 * Checks the letter editor's choice lists through the probe, which reaches its private operations.
 * Four areas are covered: sound-alike letter groups; the list of alternatives offered for one
 * letter at a given place in a word, with an optional Latin form; the two-way mapping between
 * marks and their display names; and the table of insertable letters. Each table of cases runs
 * under SCOPED_TRACE, so a failure names the case it came from.
 */
#include "dialogs/tests/letterEditorProbe.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/text/textU.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>

namespace tolvirak {
namespace {

using ::testing::ElementsAreArray;

// SCOPED_TRACE takes narrow text, so a Persian letter is turned into UTF-8 to appear readably in a
// failure message.
std::string utf8(std::u16string_view text) {
    return encodeUtf8(text);
}

class LetterChoicesTest : public ::testing::Test {
protected:
    TfixedWidthTextMeasurer measurer{7, 15};
    TheadlessToolkit toolkit{measurer};
    std::unique_ptr<TletterEditorForm> form = std::make_unique<TletterEditorForm>(nullptr, toolkit);
    TletterEditorFormProbe probe{*form};
};

// The result starts with the letter itself, followed by the other members of its group; a letter
// in no group gives just itself, and ژ gathers the members of both its groups.
TEST_F(LetterChoicesTest, SimilarSoundingLettersFollowTheGroupsInOrder) {
    const struct {
        std::u16string letter;
        std::u16string expected;
    } cases[] = {
        {u"ب", u"ب"},  {u"ص", u"صثسش"}, {u"ث", u"ثسصش"}, {u"ژ", u"ژزذضظج"}, // in two groups
        {u"ج", u"جژ"}, {u"ئ", u"ئأ"},   {u"ه", u"هح"},   {u"ا", u"ا"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.letter));
        EXPECT_EQ(probe.similarSoundingLetters(c.letter), c.expected);
    }
}

// The lists follow one pattern: each sound-alike letter alone, then each with ا, each with ع, any
// place-dependent extras, each with و, and حذف last. The extras are: آ X ع triples at the start
// place, a ه row or four ا entries at the end place, ئ and "ی -" for ی inside a word, "ه -" for ه
// inside a word, and خوا for خ. Alef gets no ا row. A virtual space or a mark gets only its name
// and حذف.
TEST_F(LetterChoicesTest, AlternativesForLetter) {
    const struct {
        const char* what;
        std::u16string letter;
        std::u16string word;
        // At the end place, an alternatives list changes only when the Latin form's second-to-last
        // character is lowercase e (adds the ه row) or n (adds the ا entries). A capital E, an e
        // in the final position, a one-character form, or a position that is not the end place add
        // nothing.
        std::u16string latin;
        // The position is 1-based: 1 is the start place and the word's length is the end place, as
        // with 2 in کت.
        int position;
        std::vector<std::u16string> expected;
    } cases[] = {
        {"te inside",
         u"ت",
         u"کتب",
         u"",
         2,
         {u"ت", u"ط", u"تا", u"طا", u"تع", u"طع", u"تو", u"طو", u"حذف"}},
        {"alef inside", u"ا", u"کار", u"", 2, {u"ا", u"اع", u"او", u"حذف"}},
        {"khe inside", u"خ", u"بخت", u"", 2, {u"خ", u"خا", u"خع", u"خو", u"خوا", u"حذف"}},
        {"ye inside", u"ی", u"میز", u"", 2, {u"ی", u"یا", u"یع", u"ئ", u"ی -", u"یو", u"حذف"}},
        {"virtual space", u"\u200C", u"می\u200Cرود", u"", 3, {u"-", u"حذف"}},
        {"shadda", u"\u0651", u"بّر", u"", 2, {u"تشدید", u"حذف"}},
        {"damma", u"\u064F", u"بُر", u"", 2, {u"ضمه", u"حذف"}},
        {"letter in no group", u"ب", u"ابر", u"", 2, {u"ب", u"با", u"بع", u"بو", u"حذف"}},
        {"Latin letter", u"k", u"akb", u"", 2, {u"k", u"kا", u"kع", u"kو", u"حذف"}},
        {"hyphen-minus", u"-", u"ب-ر", u"", 2, {u"-", u"-ا", u"-ع", u"-و", u"حذف"}},
        {"zhe in two groups", u"ژ", u"مژه", u"", 2, {u"ژ",  u"ز",  u"ذ",  u"ض",  u"ظ",
                                                     u"ج",  u"ژا", u"زا", u"ذا", u"ضا",
                                                     u"ظا", u"جا", u"ژع", u"زع", u"ذع",
                                                     u"ضع", u"ظع", u"جع", u"ژو", u"زو",
                                                     u"ذو", u"ضو", u"ظو", u"جو", u"حذف"}},
        {"start place", u"ب", u"بد", u"", 1, {u"ب", u"با", u"بع", u"آ", u"ب", u"ع", u"بو", u"حذف"}},
        {"start place of alef", u"ا", u"اب", u"", 1, {u"ا", u"اع", u"او", u"حذف"}},
        {"start place of a group",
         u"ت",
         u"تب",
         u"",
         1,
         {u"ت", u"ط", u"تا", u"طا", u"تع", u"طع", u"آ", u"ت", u"ع", u"آ", u"ط", u"ع", u"تو", u"طو",
          u"حذف"}},
        {"end place after e",
         u"ت",
         u"کت",
         u"kateh",
         2,
         {u"ت", u"ط", u"تا", u"طا", u"تع", u"طع", u"ته", u"طه", u"تو", u"طو", u"حذف"}},
        {"end place after n", u"ص", u"مص", u"mana", 2, {u"ص",  u"ث",  u"س",  u"ش",  u"صا", u"ثا",
                                                        u"سا", u"شا", u"صع", u"ثع", u"سع", u"شع",
                                                        u"ا",  u"ا",  u"ا",  u"ا",  u"صو", u"ثو",
                                                        u"سو", u"شو", u"حذف"}},
        {"capital E is not e", u"ب", u"اب", u"abEh", 2, {u"ب", u"با", u"بع", u"بو", u"حذف"}},
        {"e at the very end is not before the last",
         u"ب",
         u"اب",
         u"abe",
         2,
         {u"ب", u"با", u"بع", u"بو", u"حذف"}},
        {"a one-character Latin form", u"ب", u"اب", u"e", 2, {u"ب", u"با", u"بع", u"بو", u"حذف"}},
        {"e before the last, not at the end place",
         u"ب",
         u"ابر",
         u"abeh",
         2,
         {u"ب", u"با", u"بع", u"بو", u"حذف"}},
        {"ye at the end place", u"ی", u"می", u"", 2, {u"ی", u"یا", u"یع", u"یو", u"حذف"}},
        {"he inside",
         u"ه",
         u"مهر",
         u"",
         2,
         {u"ه", u"ح", u"ها", u"حا", u"هع", u"حع", u"ه -", u"هو", u"حو", u"حذف"}},
        {"he at the end place",
         u"ه",
         u"مه",
         u"",
         2,
         {u"ه", u"ح", u"ها", u"حا", u"هع", u"حع", u"هو", u"حو", u"حذف"}},
        {"Arabic yeh is not Persian ye", u"ي", u"مير", u"", 2, {u"ي", u"يا", u"يع", u"يو", u"حذف"}},
        {"one letter is start and end",
         u"ب",
         u"ب",
         u"en",
         1,
         {u"ب", u"با", u"بع", u"آ", u"ب", u"ع", u"به", u"بو", u"حذف"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TstringList choices =
            probe.alternativesForLetter(c.letter, c.word, c.latin, c.position);
        // ElementsAreArray compares both the count and the order of the entries.
        EXPECT_THAT(choices, ElementsAreArray(c.expected));
    }
}

// Marks and the virtual space map to names and back; the empty letter maps to حذف.
TEST_F(LetterChoicesTest, DisplayNamesMapBothWays) {
    const struct {
        std::u16string letter;
        std::u16string name;
    } pairs[] = {
        {u"\u200C", u"-"},     {u"", u"حذف"},        {u"\u0651", u"تشدید"}, {u"\u0654", u"همزه"},
        {u"\u064B", u"تنوین"}, {u"\u0650", u"کسره"}, {u"\u064E", u"فتحه"},  {u"\u064F", u"ضمه"},
    };
    for (const auto& p : pairs) {
        SCOPED_TRACE(utf8(p.name));
        EXPECT_EQ(probe.actualLetterFromLetterName(p.name), p.letter);
        // The empty letter is checked only in the name-to-letter direction.
        if (!p.letter.empty()) {
            EXPECT_EQ(probe.letterNameFromActualLetter(p.letter), p.name);
        }
    }
    // Anything else stands for itself.
    EXPECT_EQ(probe.letterNameFromActualLetter(u"ب"), u"ب");
    EXPECT_EQ(probe.letterNameFromActualLetter(u"-"), u"-");
    // Multi-letter choices such as "ی -" and خوا come back unchanged, like any other unknown name.
    EXPECT_EQ(probe.actualLetterFromLetterName(u"ی -"), u"ی -");
    EXPECT_EQ(probe.actualLetterFromLetterName(u"خوا"), u"خوا");
}

// 43 characters: '-' first, ه at both 32 and 34, and the six marks from 37 on. The gap boxes' 44
// entries are one empty entry followed by these, which puts همزه at entry 38.
TEST(LetterTables, InsertableLettersHoldFortyThreeCharactersWithHeTwice) {
    ASSERT_EQ(insertableLetters.size(), 43u);
    EXPECT_EQ(insertableLetters[0], u'-');
    EXPECT_EQ(insertableLetters[32], u'ه');
    EXPECT_EQ(insertableLetters[34], u'ه');
    EXPECT_EQ(insertableLetters.substr(37), u"\u0654\u0651\u064B\u0650\u064E\u064F");
    EXPECT_EQ(insertableLetters.substr(1, 10), u"اآبپتثجچحخ");
}

} // namespace
} // namespace tolvirak
