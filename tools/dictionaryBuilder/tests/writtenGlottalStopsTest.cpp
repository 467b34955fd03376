#include "tools/dictionaryBuilder/writtenGlottalStops.h"

#include "platform/text/textU.h"
#include "tools/dictionaryBuilder/latinSpellings.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tolvirak::dictionary {
namespace {

TEST(WithWrittenGlottalStops, MarksAnUnsoundedInnerLetterWherePeopleTypeTheApostrophe) {
    struct Tcase {
        std::u16string word;
        std::string phonemes;
        std::string marked;
    };
    const Tcase cases[] = {
        {u"سائل", "sAel", "sA'el"},          // between the vowels that meet
        {u"معلم", "moallem", "mo'allem"},    // the same among unwritten vowels
        {u"بعثت", "besat", "be'sat"},        // after the vowel of the first consonant
        {u"استعداد", "estedAd", "este'dAd"}, // and of one after a consonant
        {u"مسئله", "masBle", "mas'Ble"},     // before the vowel after a closed syllable
        {u"مسئول", "masul", "mas'ul"},       // no unwritten vowel there
        {u"مطالعه", "motAlee", "motAle'e"},  // the final heh is a vowel
        {u"رئیس", "rais", "ra'is"},
        {u"سائل", "sA?el", "sA?el"}, // sounded
        {u"علم", "elm", "elm"},      // first letter
        {u"جمع", "Jam", "Jam"},      // last letter
        {u"بعثت", "ketAb", "ketAb"}, // another word's pronunciation
        {u"کتاب", "ketAb", "ketAb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.word) + " " + c.phonemes);
        EXPECT_EQ(withWrittenGlottalStops(c.word, c.phonemes), c.marked);
    }
}

TEST(LatinSpellingsOfPhonemes, AddsApostrophesToTheSpellingsWithoutThem) {
    const auto weightOf = [](const std::vector<TweightedSpelling>& spellings,
                             std::string_view latin) {
        const auto it = std::find_if(spellings.begin(), spellings.end(),
                                     [&](const auto& s) { return s.latin == latin; });
        return it == spellings.end() ? 0. : it->weight;
    };
    const auto plain = latinSpellingsOfPhonemes("sAel");
    const auto marked = latinSpellingsOfPhonemes("sA'el");
    ASSERT_EQ(plain.size(), 2U); // saael, sael
    EXPECT_EQ(marked.size(), 4U);
    for (const auto& [latin, weight] : plain) {
        SCOPED_TRACE(latin);
        EXPECT_DOUBLE_EQ(weightOf(marked, latin), weight);
    }
    // The apostrophe has the share it has for a sounded glottal stop.
    const auto sounded = latinSpellingsOfPhonemes("sA?el");
    for (const std::string_view latin : {"saa'el", "sa'el"}) {
        SCOPED_TRACE(latin);
        EXPECT_GT(weightOf(marked, latin), 0.);
        EXPECT_DOUBLE_EQ(weightOf(marked, latin), weightOf(sounded, latin));
    }
}

} // namespace
} // namespace tolvirak::dictionary
