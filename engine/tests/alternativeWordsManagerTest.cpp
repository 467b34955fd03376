#include "engine/alternativeWordsManagerU.h"
#include "engine/tests/engineFixture.h"
#include "platform/text/textU.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

TEST(HashKeyFromFarsiWord, FoldsLetterGroups) {
    struct Tcase {
        std::u16string word;
        std::u16string key;
    };
    const Tcase cases[] = {
        {u"", u""},
        {u"خانه", u"خن"},
        {u"ثابت", u"سبت"},
        {u"صبح", u"سبه"}, // the heh made from ح stays
        {u"عالم", u"لم"},
        {u"ه", u""},   // ه alone
        {u"هه", u"ه"}, // only one final heh goes
        {u"طذضظغژ", u"تزززقج"},
        {u"أئوۀآب", u"ب"},
        {u"می\u200Cرم", u"می\u200Cرم"}, // ZWNJ kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.word));
        EXPECT_EQ(hashKeyFromFarsiWord(c.word), c.key);
    }
}

TEST(CountCharacterOccurrences, OneCharacterOnly) {
    EXPECT_EQ(countCharacterOccurrences(u"سالا", u"ا"), 2);
    EXPECT_EQ(countCharacterOccurrences(u"", u"ا"), 0);
    EXPECT_EQ(countCharacterOccurrences(u"aaaa", u"aa"), 0);
    EXPECT_EQ(countCharacterOccurrences(u"aaaa", u""), 0);
    EXPECT_EQ(countCharacterOccurrences(u"aAa", u"A"), 1);
}

TEST(SplitCandidateWords, CommasBlanksAndQuotes) {
    struct Tcase {
        std::u16string value;
        TstringList items;
    };
    const Tcase cases[] = {
        {u"", {}},
        {u"a,b", {u"a", u"b"}},
        {u"a, b", {u"a", u"b"}},
        {u"a b\tc", {u"a", u"b", u"c"}},
        {u"  a", {u"a"}},
        {u"a,", {u"a", u""}},
        {u"a, ", {u"a"}},
        {u",a", {u"", u"a"}},
        {u"a,,b", {u"a", u"", u"b"}},
        {u"a, ,b", {u"a", u"", u"b"}},
        {u"\"x y\",z", {u"x y", u"z"}},
        {u"\"a\"\"b\"", {u"a\"b"}},
        {u"\"open", {u"open"}},
        {u"\"q\"r", {u"q", u"r"}},
        {u"می\u200Cرم,x", {u"می\u200Cرم", u"x"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.value));
        EXPECT_EQ(splitCandidateWords(c.value), c.items);
    }
}

class AlternativeWords : public testing::TengineFixture {
protected:
    // Writes hash.txt with one line per group, each under the key of its first word.
    void writeHashFile(const std::vector<std::u16string>& groups) {
        TwordList list;
        for (const auto& group : groups) {
            list.Add(hashKeyFromFarsiWord(splitCandidateWords(group).front()) + u"=" + group);
        }
        library.write("hash.txt", list.SaveToBuffer());
    }
};

// Letters: s س, b ب, t ت, alef ا, vav و, heh ه, ain ع, madda آ; all of
// these candidates fold to the key سبت.
const std::u16string sbt = u"سبت";

TEST_F(AlternativeWords, FiltersAgainstLatinForm) {
    struct Tcase {
        const char* name;
        std::u16string latin; // empty: no Latin form recorded
        std::u16string word;
        std::u16string candidates;
        TstringList expected;
    };
    const Tcase cases[] = {
        {"count filter without Latin form",
         u"",
         u"سابت",
         u"سبت ساباتا سوبت "
         u"ساوبت",
         {u"ساباتا", u"ساوبت"}},
        {"a final vav is not counted", u"", u"سبتو", sbt, {sbt}},
        {"the word itself is left out, a repeat stays",
         u"",
         sbt,
         u"سابت," + sbt + u", سابت",
         {u"سابت", u"سابت"}},
        {"an empty candidate is never offered", u"", sbt, u"سابت,", {u"سابت"}},
        {"A: too many vav or alef",
         u"sabt",
         sbt,
         u"سابت سوبت ساباتا "
         u"صبط",
         {u"سابت", u"صبط"}},
        {"A: three o count two", u"sooobt", sbt, u"سووبت سوووبت", {u"سووبت"}},
        {"B: heh needs h or e", u"sabt", sbt, u"سبته", {}},
        {"B: Latin ending in e", u"sabte", sbt, u"سبته", {u"سبته"}},
        {"C: eh needs heh", u"sabteh", u"صبطه", u"سبت سبته", {u"سبته"}},
        {"D: madda needs a", u"sabt", sbt, u"آسبت", {}},
        {"D: Latin beginning with aa", u"aasbt", sbt, u"آسبت", {u"آسبت"}},
        {"E: alef needs a, i, e or o", u"sabt", sbt, u"اسبت", {}},
        {"E: Latin beginning with e", u"esbt", sbt, u"اسبت", {u"اسبت"}},
        {"E: a capital meets no condition", u"Asabt", sbt, u"اسبت", {}},
        {"F: final a needs final alef", u"sabta", sbt, u"سبتا سابت سابتع", {u"سبتا"}},
        {"G: ain needs a, o or e", u"sabt", sbt, u"عسبت", {}},
        {"G: Latin beginning with a backquoted a", u"a`sbt", sbt, u"عسبت", {u"عسبت"}},
        {"H: vav needs v or w", u"subt", sbt, u"وسبت", {}},
        {"H: Latin beginning with v", u"vsbt", sbt, u"وسبت", {u"وسبت"}},
        {"I: final ain needs a, e or a'", u"sabt", sbt, u"سبتع", {}},
        {"I: Latin ending in e", u"sabte", sbt, u"سبتع", {u"سبتع"}},
        {"I: Latin ending in a'", u"sabta'", sbt, u"سابتع", {u"سابتع"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeHashFile({c.candidates});
        auto engine = makeEngine();
        if (!c.latin.empty()) {
            engine->addOrUpdateWordConversionToSessionLatinToFarsiList(c.latin, c.word, u"");
        }
        TalternativeWordsManager manager(*engine, library.withSeparator(), fileSystem);
        EXPECT_EQ(manager.alternativeFarsiWords(c.word), c.expected);
    }
}

TEST_F(AlternativeWords, UsesLatinFormOfConversion) {
    writeHashFile({u"سلام صلام ثلامه"});
    auto engine = makeEngine();
    TalternativeWordsManager manager(*engine, library.withSeparator(), fileSystem);
    const auto farsi = engine->farsiFromLatinWord(u"Salaam");
    EXPECT_EQ(farsi, u"سلام");
    EXPECT_EQ(manager.alternativeFarsiWords(farsi), TstringList{u"صلام"});
    EXPECT_EQ(&manager.transliterationManager, engine.get());
}

TEST_F(AlternativeWords, NoLineOrEmptyValueGivesEmptyList) {
    library.write("hash.txt", "\xEF\xBB\xBF" + encodeUtf8(sbt) + "=\r\n");
    auto engine = makeEngine();
    TalternativeWordsManager manager(*engine, library.withSeparator(), fileSystem);
    EXPECT_TRUE(manager.alternativeFarsiWords(sbt).empty());
    EXPECT_TRUE(manager.alternativeFarsiWords(u"نان").empty());
    EXPECT_TRUE(manager.alternativeFarsiWords(u"").empty());
}

TEST_F(AlternativeWords, MissingHashFileFailsNamingIt) {
    auto engine = makeEngine();
    try {
        TalternativeWordsManager manager(*engine, library.withSeparator(), fileSystem);
        FAIL() << "no error";
    } catch (const EfileError& error) {
        EXPECT_NE(std::string(error.what()).find("hash.txt"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace tolvirak
