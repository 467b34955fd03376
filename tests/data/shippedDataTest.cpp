// The shipped dictionary and homophone table: their shape, and how common
// words come out of the engine with them.

#include "engine/alternativeWordsManagerU.h"
#include "engine/transliterationManagerU.h"
#include "engine/wordListU.h"
#include "platform/files/fileSystemU.h"
#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>

namespace tolvirak {
namespace {

// TOLVIRAK_DATA_DIR is a macro that must give the folder of the shipped data files.
const std::filesystem::path dataFolder = TOLVIRAK_DATA_DIR;

// A file that does not load records a failure, but the test goes on with the list as it stands, so
// the count checks that follow catch an empty one.
TwordList loaded(const std::filesystem::path& name) {
    TwordList list;
    EXPECT_TRUE(list.LoadFromFile(dataFolder / name)) << "not valid UTF-8: " << name;
    return list;
}

// Accepts two ranges and six single code points. The kasra and the signs are not among them, which
// is why isDictionaryValue handles those itself.
bool isPersianLetter(char16_t c) {
    return (c >= 0x0621 && c <= 0x063A) || (c >= 0x0641 && c <= 0x0648) || c == 0x067E ||
           c == 0x0686 || c == 0x0698 || c == 0x06A9 || c == 0x06AF || c == 0x06CC;
}

// A dictionary value: Persian letters, possibly followed by one Persian sign
// (for a Latin form that ends in "?", "," or ";"), or the lone kasra that
// stands for a standalone ezafe.
bool isDictionaryValue(std::u16string_view value) {
    // The lone kasra is no letter, so it is allowed here, before the letter check.
    if (value == u"\u0650") {
        return true;
    }
    // At most one trailing sign is dropped, so a value ending in two signs still fails the letter
    // check.
    if (!value.empty() && farsiSigns.find(value.back()) != std::u16string_view::npos) {
        value.remove_suffix(1);
    }
    // An empty value, or a sign alone, fails here.
    return !value.empty() && std::all_of(value.begin(), value.end(), isPersianLetter);
}

// A dictionary name: a Latin form as farsiFromLatinWord looks it up.
bool isDictionaryName(std::u16string_view name) {
    // isLatinLetterOrSign decides the two ends. The all_of below then limits every character to
    // lowercase letters, a backtick, an apostrophe and three signs, so Salam fails while salam?
    // passes.
    if (name.empty() || !isLatinLetterOrSign(name.front()) || !isLatinLetterOrSign(name.back())) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char16_t c) {
        return (c >= u'a' && c <= u'z') || c == u'`' || c == u'\'' || c == u'?' || c == u',' ||
               c == u';';
    });
}

// Checks hash.txt line by line. Each line is key=word,word,... with a key used only once, at least
// two words, and every word folding by hashKeyFromFarsiWord to that same key.
TEST(ShippedHashTable, EveryLineStandsUnderTheKeyOfEachOfItsWords) {
    const TwordList hash = loaded("hash.txt");
    // A bound on the count makes a missing or truncated file fail instead of passing with nothing
    // to check.
    ASSERT_GT(hash.Count(), 1000);
    std::set<std::u16string> keys;
    for (int i = 0; i < hash.Count(); ++i) {
        const std::u16string line(hash.Strings(i));
        SCOPED_TRACE(encodeUtf8(line));
        const auto equals = line.find(u'=');
        ASSERT_NE(equals, std::u16string::npos);
        const auto key = line.substr(0, equals);
        const auto value = line.substr(equals + 1);
        EXPECT_TRUE(keys.insert(key).second) << "key twice";
        ASSERT_FALSE(value.empty());
        EXPECT_NE(value.back(), u',');
        const TstringList words = splitCandidateWords(value);
        EXPECT_GE(words.size(), 2U);
        for (const auto& word : words) {
            ASSERT_FALSE(word.empty());
            EXPECT_TRUE(std::all_of(word.begin(), word.end(), isPersianLetter)) << encodeUtf8(word);
            EXPECT_EQ(hashKeyFromFarsiWord(word), key) << encodeUtf8(word);
        }
    }
}

// Names and values are stored scrambled, so each side is unscrambled on its own before it is
// checked.
TEST(ShippedDictionary, NamesUnscrambleToLatinFormsAndValuesToPersian) {
    const TwordList combined = loaded("combined.txt");
    ASSERT_GT(combined.Count(), 10000);
    std::set<std::u16string> names;
    for (int i = 0; i < combined.Count(); ++i) {
        const std::u16string line(combined.Strings(i));
        const auto equals = line.find(u'=');
        // i + 1 gives the one-based line number for the message.
        ASSERT_NE(equals, std::u16string::npos) << "line " << i + 1 << " has no \"=\"";
        const auto name = unscrambleDictionaryWord(line.substr(0, equals));
        const auto value = unscrambleDictionaryWord(line.substr(equals + 1));
        SCOPED_TRACE(encodeUtf8(name) + "=" + encodeUtf8(value));
        EXPECT_TRUE(isDictionaryName(name));
        EXPECT_TRUE(isDictionaryValue(value));
        EXPECT_TRUE(names.insert(name).second) << "name twice";
    }
}

// The name of a letter ("te", "alef", "laam") is no spelling of it: only و,
// the conjunction, is a word of one letter.
TEST(ShippedDictionary, MapsNoLetterNameToItsLetter) {
    const TwordList combined = loaded("combined.txt");
    for (int i = 0; i < combined.Count(); ++i) {
        const std::u16string line(combined.Strings(i));
        const auto equals = line.find(u'=');
        const auto name = unscrambleDictionaryWord(line.substr(0, equals));
        const auto value = unscrambleDictionaryWord(line.substr(equals + 1));
        // Only values of a single letter are looked at. و is the one allowed, since the
        // conjunction is spelled with that letter alone.
        if (value.size() == 1 && isPersianLetter(value.front())) {
            EXPECT_EQ(value, u"و") << encodeUtf8(name) << "=" << encodeUtf8(value);
        }
    }
}

// An engine on the shipped files, with an empty folder for the user's corrections.
class ShippedEngine : public ::testing::Test {
protected:
    // Forwards every call to the platform file system except localAppDataDirectory, which points
    // into the temporary folder. The engine therefore reads and writes user corrections there and
    // not in the real user's folder.
    class TisolatedFileSystem final : public TforwardingFileSystem {
    public:
        explicit TisolatedFileSystem(std::filesystem::path appData)
            : TforwardingFileSystem(platformFileSystem()), appData(std::move(appData)) {}
        std::filesystem::path localAppDataDirectory() override { return appData; }

    private:
        std::filesystem::path appData;
    };

    // Members are built in declaration order: the folder, then the file system that uses its path,
    // then the library path, then the engine that needs both.
    testing::TtemporaryFolder userFolder;
    TisolatedFileSystem fileSystem{userFolder.path()};
    // The library folder is given with a trailing separator.
    std::u16string library = dataFolder.u16string() + platformPathSeparator();
    TtransliterationManager engine{library, fileSystem};
};

TEST_F(ShippedEngine, ConvertsCommonWordsAsPeopleExpect) {
    struct Tcase {
        std::u16string latin;
        std::u16string farsi;
    };
    // Covers spelling variants of one word, a leading capital, and a trailing ? or , that must
    // come out as the Persian sign.
    const Tcase cases[] = {
        {u"salam", u"سلام"},       {u"salaam", u"سلام"},      {u"mikhaam", u"میخوام"},
        {u"mikham", u"میخوام"},    {u"khoob", u"خوب"},        {u"khubi", u"خوبی"},
        {u"chetori", u"چطوری"},    {u"ketaab", u"کتاب"},      {u"ketab", u"کتاب"},
        {u"daneshgah", u"دانشگاه"}, {u"daaneshgaah", u"دانشگاه"}, {u"mishe", u"میشه"},
        {u"daare", u"داره"},       {u"oonja", u"اونجا"},      {u"begam", u"بگم"},
        {u"kheyli", u"خیلی"},      {u"kheili", u"خیلی"},      {u"merci", u"مرسی"},
        {u"mamnoon", u"ممنون"},    {u"chera", u"چرا"},        {u"baraye", u"برای"},
        {u"ghazaa", u"غذا"},       {u"alaan", u"الان"},       {u"emrooz", u"امروز"},
        {u"midoonam", u"میدونم"},  {u"nemidoonam", u"نمیدونم"}, {u"bere", u"بره"},
        {u"mikonam", u"میکنم"},    {u"kardam", u"کردم"},      {u"raftim", u"رفتیم"},
        {u"Salam", u"سلام"},       {u"salam?", u"سلام؟"},     {u"chetori?", u"چطوری؟"},
        {u"khoobam,", u"خوبم،"},   {u"ke", u"که"},            {u"va", u"و"},
        // An apostrophe for ع or a hamza, also where the pronunciation has no glottal stop.
        {u"sa'el", u"سائل"},       {u"be'sat", u"بعثت"},      {u"mas'ale", u"مسئله"},
        {u"ta'aamol", u"تعامل"},   {u"ta'ahodaat", u"تعهدات"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.latin));
        // Comparing UTF-8 encodings makes a failure print readable text instead of UTF-16 code
        // units.
        EXPECT_EQ(encodeUtf8(engine.farsiFromLatinWord(c.latin)), encodeUtf8(c.farsi));
    }
}

// Surnames and adjectives in -i, names, a doubled or a dropped letter, the
// spoken plural and letters typed for another sound.
TEST_F(ShippedEngine, ConvertsNamesAndTheFormsPeopleTypeOfThem) {
    struct Tcase {
        std::u16string latin;
        std::u16string farsi;
    };
    const Tcase cases[] = {
        {u"hejazi", u"حجازی"},
        {u"rafiei", u"رفیعی"},
        {u"tabatabaei", u"طباطبایی"},
        {u"shahbazi", u"شهبازی"},
        {u"tehrani", u"تهرانی"},
        {u"tehran", u"تهران"},
        {u"massoud", u"مسعود"},
        {u"masoud", u"مسعود"},
        {u"nasser", u"ناصر"},
        {u"naser", u"ناصر"},
        {u"mohssen", u"محسن"},
        {u"mohsen", u"محسن"},
        {u"nazre", u"نظر"},
        {u"ketabaa", u"کتابا"},
        {u"fagat", u"فقط"},
        {u"faghat", u"فقط"},
        {u"va", u"و"},
        {u"o", u"و"},
        {u"u", u"و"},
        {u"ou", u"و"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.latin));
        EXPECT_EQ(encodeUtf8(engine.farsiFromLatinWord(c.latin)), encodeUtf8(c.farsi));
    }
    // A letter name must come out as a whole word, longer than one character.
    for (const auto* letterName : {u"teye", u"feye", u"gaaf", u"laam", u"alef"}) {
        SCOPED_TRACE(encodeUtf8(letterName));
        EXPECT_GT(engine.farsiFromLatinWord(letterName).size(), 1U); // not the letter alone
    }
}

TEST_F(ShippedEngine, WritesAStandaloneEzafeAsAKasra) {
    EXPECT_EQ(engine.farsiFromLatinWord(u"e"), u"\u0650");
}

TEST_F(ShippedEngine, OffersHomophonesThatFitTheTypedLetters) {
    // The alternatives manager is built over the same engine, library and isolated file system.
    TalternativeWordsManager alternatives(engine, library, fileSystem);
    // hayaat is either life or yard; whichever the dictionary gives, the other is offered.
    const std::u16string life = u"حیات";
    const std::u16string yard = u"حیاط";
    const std::u16string converted = engine.farsiFromLatinWord(u"hayaat");
    // Stops if the conversion gives neither form, since the homophone check below assumes one of
    // the two.
    ASSERT_TRUE(converted == life || converted == yard) << encodeUtf8(converted);
    const TstringList offered = alternatives.alternativeFarsiWords(converted);
    // Only the other spelling must be among the offered words; their order is not checked.
    EXPECT_NE(std::find(offered.begin(), offered.end(), converted == life ? yard : life),
              offered.end());
}

} // namespace
} // namespace tolvirak
