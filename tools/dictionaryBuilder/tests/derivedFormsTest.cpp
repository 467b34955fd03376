// The forms the builder makes beyond the lexicons' own: -i and -aa forms,
// dropped short vowels, spelling habits, and what a small lexicon then gives
// the engine.

#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"
#include "tools/dictionaryBuilder/dictionaryModel.h"
#include "tools/dictionaryBuilder/latinSpellings.h"
#include "tools/dictionaryBuilder/nounForms.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tolvirak::dictionary {
namespace {

TEST(DerivedForms, IAndAaFormsFollowTheLastSound) {
    struct Tcase {
        std::u16string base;
        std::string phonemes;
        std::u16string nisba; // empty: none
        std::string nisbaPhonemes;
        std::u16string plural; // empty: none
    };
    const Tcase cases[] = {
        {u"تهران", "tehrAn", u"تهرانی", "tehrAni", u"تهرانا"},
        {u"رفیع", "rafi?", u"رفیعی", "rafi?i", u"رفیعا"},        // a sounded ain is a consonant
        {u"طباطبا", "tabAtabA", u"طباطبایی", "tabAtabAyi", u""}, // after a long vowel letter
        {u"جو", "Ju", u"جویی", "Juyi", u""},
        {u"خانه", "xAne", u"خانهای", "xAnei", u""}, // a silent heh takes ای
        {u"عالی", "Ali", u"", "", u""},             // a final i takes none
        {u"ت", "te", u"", "", u""},                 // nor does a lone letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.base));
        const auto nisba = nisbaForm(c.base, c.phonemes);
        ASSERT_EQ(nisba.has_value(), !c.nisba.empty());
        if (nisba) {
            EXPECT_EQ(encodeUtf8(nisba->first), encodeUtf8(c.nisba));
            EXPECT_EQ(nisba->second.phonemes, c.nisbaPhonemes);
            EXPECT_EQ(nisba->second.base, c.base);
        }
        const auto plural = spokenPluralForm(c.base, c.phonemes);
        ASSERT_EQ(plural.has_value(), !c.plural.empty());
        if (plural) {
            EXPECT_EQ(encodeUtf8(plural->first), encodeUtf8(c.plural));
            EXPECT_EQ(plural->second.phonemes, c.phonemes + "A");
        }
    }
}

TEST(DerivedForms, ElidesOnlyAShortVowelBetweenTheLastConsonants) {
    struct Tcase {
        std::string base;
        std::string ending;
        std::string elided; // empty: none
    };
    const Tcase cases[] = {
        {"nazar", "e", "nazre"}, {"pesar", "am", "pesram"},
        {"esm", "e", ""}, // no vowel there
        {"ketAb", "e", ""},      {"nazar", "hA", ""},
        {"sa?ar", "e", ""}, // long; consonant ending; glottal
        {"ab", "e", ""},         {"nazar", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + "+" + c.ending);
        EXPECT_EQ(withElidedLastVowel(c.base, c.ending).value_or(""), c.elided);
    }
}

double weightOf(const std::vector<TweightedSpelling>& spellings, std::string_view latin) {
    const auto it = std::find_if(spellings.begin(), spellings.end(),
                                 [&](const auto& s) { return s.latin == latin; });
    return it == spellings.end() ? 0. : it->weight;
}

TEST(SpellingHabits, AddSpellingsBelowTheUsualOne) {
    TspellingHabits habits;
    habits.doubledSBetweenVowels = .3;
    habits.doubledS = .1;
    habits.doubledConsonant = .01;
    habits.gForQ = .05;
    habits.jForZh = .1;
    habits.eForGlottalBeforeI = .2;
    habits.eForYBeforeI = .15;
    struct Tcase {
        std::string phonemes;
        std::string usual;
        std::string habit;
    };
    const Tcase cases[] = {
        {"nAser", "naser", "nasser"},   {"mohsen", "mohsen", "mohssen"},
        {"hasan", "hasan", "hassan"},   {"faqat", "faghat", "fagat"},
        {"ZAle", "zhale", "jale"},      {"sa?id", "said", "saeid"},
        {"rezAyi", "rezayi", "rezaei"}, {"kamar", "kamar", "kammar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phonemes);
        const auto plain = latinSpellingsOfPhonemes(c.phonemes);
        EXPECT_EQ(weightOf(plain, c.habit), 0.);
        const auto spellings = latinSpellingsOfPhonemes(c.phonemes, habits);
        EXPECT_GT(weightOf(spellings, c.habit), 0.);
        EXPECT_GT(weightOf(spellings, c.usual), weightOf(spellings, c.habit));
    }
    // The first and last consonants, and one already double, stay as they are.
    const auto edges = latinSpellingsOfPhonemes("sabz", habits);
    EXPECT_EQ(weightOf(edges, "ssabz"), 0.);
    EXPECT_EQ(weightOf(edges, "sabzz"), 0.);
}

TEST(NameLists, ReadsTheQuotedStringsOfTheNamedArrays) {
    testing::TtemporaryFolder folder;
    const auto file = folder.write(
        "Person.php", "<?php\nclass Person {\n"
                      "    protected static $firstNameMale = [\n"
                      "        'امیر علی', 'ناصر', 'آذربُد',\n"
                      "        'ملیكا', 'Ali', ''];\n"
                      "    protected static $lastName = ['آریان‌پور'];\n}\n");
    const auto joined = readPhpStringArrays(file, {"firstNameMale", "lastName"}, true);
    std::vector<std::string> names;
    for (const auto& name : joined)
        names.push_back(encodeUtf8(name));
    // Joined, marks and joiners dropped, Arabic kaf made Persian; no Latin or empty entry.
    EXPECT_EQ(names, (std::vector<std::string>{"امیرعلی", "ناصر", "آذربد", "ملیکا", "آریانپور"}));
    EXPECT_EQ(readPhpStringArrays(file, {"firstNameMale"}, false).size(), 3U); // no two-word name
    try {
        readPhpStringArrays(file, {"cityName"}, false);
        FAIL() << "no error for a missing array";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("Person.php"), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("$cityName"), std::string::npos) << error.what();
    }
}

// A small lexicon built; a Latin form converts as the engine converts it
// with the dictionary: its line, else the rules.
class SmallDictionary : public ::testing::Test {
protected:
    testing::TtemporaryFolder folder;
    TbuiltDictionary dictionary;

    std::u16string conversion(std::string_view latin) const {
        const auto it = std::lower_bound(
            dictionary.entries.begin(), dictionary.entries.end(), latin,
            [](const TdictionaryEntry& entry, std::string_view key) { return entry.latin < key; });
        return it != dictionary.entries.end() && it->latin == latin ? it->persian
                                                                    : ruleConversion(latin);
    }

    void build(const TbuilderSettings& settings) {
        Tlexicon lexicon;
        lexicon.spokenCounts = {{u"و", 5000},   {u"ت", 900},     {u"نظر", 800}, {u"نذر", 20},
                                {u"کتاب", 700}, {u"تهران", 300}, {u"فقط", 600}};
        lexicon.writtenCounts = {{u"حجاز", 1e6}, {u"کتاب", 1e7}, {u"تهرانی", 10}};
        lexicon.nouns = {u"حجاز", u"کتاب"};
        lexicon.adjectives = {};
        lexicon.names = {u"ناصر", u"تهران"};
        folder.write("espeak.tsv", "و\tva\nت\ttˈeː\nنظر\tnˈazar\nنذر\tnˈazr\nکتاب\tketˈɑb\n"
                                   "تهران\ttehrˈɑn\nفقط\tfˈaqat\nحجاز\thˈedʒɑz\n"
                                   "تهرانی\ttehrˈɑni\nناصر\tnˈɑser\n");
        // Every word is in the cache: a call of espeak-ng would fail.
        TespeakPronouncer pronouncer("false", folder.path() / "espeak.tsv");
        dictionary = buildDictionary(lexicon, pronouncer, settings);
    }
};

TEST_F(SmallDictionary, GivesTheNewFormsTheirWords) {
    TbuilderSettings settings;
    settings.cliticBaseMinimumCount = 1e9; // only the forms under test
    settings.nisbaShare = 1;
    settings.spokenPluralShare = .1;
    settings.elisionShare = .1;
    settings.namePrior = 1e-6;
    settings.habits.doubledSBetweenVowels = .3;
    settings.habits.gForQ = .05;
    build(settings);
    struct Tcase {
        std::string latin;
        std::u16string farsi;
    };
    const Tcase cases[] = {
        {"va", u"و"},          {"hejazi", u"حجازی"}, {"hejaazi", u"حجازی"}, {"tehrani", u"تهرانی"},
        {"ketabaa", u"کتابا"}, {"nazre", u"نظر"},    {"nazar", u"نظر"},     {"nasser", u"ناصر"},
        {"naser", u"ناصر"},    {"fagat", u"فقط"},    {"faghat", u"فقط"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.latin);
        EXPECT_EQ(encodeUtf8(conversion(c.latin)), encodeUtf8(c.farsi));
    }
    // A letter's name is no spelling of it ("te" alone the rules give as ت),
    // and و takes no ezafe.
    for (const auto* latin : {"teh", "teye", "tehye"}) {
        SCOPED_TRACE(latin);
        EXPECT_NE(encodeUtf8(conversion(latin)), "ت");
    }
    EXPECT_NE(conversion("vaye"), u"و");
}

} // namespace
} // namespace tolvirak::dictionary
