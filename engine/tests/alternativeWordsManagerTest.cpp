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
        {u"\u062E\u0627\u0646\u0647", u"\u062E\u0646"},       // خانه -> خن
        {u"\u062B\u0627\u0628\u062A", u"\u0633\u0628\u062A"}, // ثابت -> سبت
        {u"\u0635\u0628\u062D", u"\u0633\u0628\u0647"}, // صبح -> سبه: the heh made from ح stays
        {u"\u0639\u0627\u0644\u0645", u"\u0644\u0645"}, // عالم -> لم
        {u"\u0647", u""},                               // ه alone
        {u"\u0647\u0647", u"\u0647"},                   // only one final heh goes
        {u"\u0637\u0630\u0636\u0638\u063A\u0698", u"\u062A\u0632\u0632\u0632\u0642\u062C"},
        {u"\u0623\u0626\u0648\u06C0\u0622\u0628", u"\u0628"},
        {u"\u0645\u06CC\u200C\u0631\u0645", u"\u0645\u06CC\u200C\u0631\u0645"}, // ZWNJ kept
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.word));
        EXPECT_EQ(hashKeyFromFarsiWord(c.word), c.key);
    }
}

TEST(CountCharacterOccurrences, OneCharacterOnly) {
    EXPECT_EQ(countCharacterOccurrences(u"\u0633\u0627\u0644\u0627", u"\u0627"), 2);
    EXPECT_EQ(countCharacterOccurrences(u"", u"\u0627"), 0);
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
        {u"\u0645\u06CC\u200C\u0631\u0645,x", {u"\u0645\u06CC\u200C\u0631\u0645", u"x"}},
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
const std::u16string sbt = u"\u0633\u0628\u062A";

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
         u"\u0633\u0627\u0628\u062A",
         u"\u0633\u0628\u062A \u0633\u0627\u0628\u0627\u062A\u0627 \u0633\u0648\u0628\u062A "
         u"\u0633\u0627\u0648\u0628\u062A",
         {u"\u0633\u0627\u0628\u0627\u062A\u0627", u"\u0633\u0627\u0648\u0628\u062A"}},
        {"a final vav is not counted", u"", u"\u0633\u0628\u062A\u0648", sbt, {sbt}},
        {"the word itself is left out, a repeat stays",
         u"",
         sbt,
         u"\u0633\u0627\u0628\u062A," + sbt + u", \u0633\u0627\u0628\u062A",
         {u"\u0633\u0627\u0628\u062A", u"\u0633\u0627\u0628\u062A"}},
        {"an empty candidate is never offered",
         u"",
         sbt,
         u"\u0633\u0627\u0628\u062A,",
         {u"\u0633\u0627\u0628\u062A"}},
        {"A: too many vav or alef",
         u"sabt",
         sbt,
         u"\u0633\u0627\u0628\u062A \u0633\u0648\u0628\u062A \u0633\u0627\u0628\u0627\u062A\u0627 "
         u"\u0635\u0628\u0637",
         {u"\u0633\u0627\u0628\u062A", u"\u0635\u0628\u0637"}},
        {"A: three o count two",
         u"sooobt",
         sbt,
         u"\u0633\u0648\u0648\u0628\u062A \u0633\u0648\u0648\u0648\u0628\u062A",
         {u"\u0633\u0648\u0648\u0628\u062A"}},
        {"B: heh needs h or e", u"sabt", sbt, u"\u0633\u0628\u062A\u0647", {}},
        {"B: Latin ending in e",
         u"sabte",
         sbt,
         u"\u0633\u0628\u062A\u0647",
         {u"\u0633\u0628\u062A\u0647"}},
        {"C: eh needs heh",
         u"sabteh",
         u"\u0635\u0628\u0637\u0647",
         u"\u0633\u0628\u062A \u0633\u0628\u062A\u0647",
         {u"\u0633\u0628\u062A\u0647"}},
        {"D: madda needs a", u"sabt", sbt, u"\u0622\u0633\u0628\u062A", {}},
        {"D: Latin beginning with aa",
         u"aasbt",
         sbt,
         u"\u0622\u0633\u0628\u062A",
         {u"\u0622\u0633\u0628\u062A"}},
        {"E: alef needs a, i, e or o", u"sabt", sbt, u"\u0627\u0633\u0628\u062A", {}},
        {"E: Latin beginning with e",
         u"esbt",
         sbt,
         u"\u0627\u0633\u0628\u062A",
         {u"\u0627\u0633\u0628\u062A"}},
        {"E: a capital meets no condition", u"Asabt", sbt, u"\u0627\u0633\u0628\u062A", {}},
        {"F: final a needs final alef",
         u"sabta",
         sbt,
         u"\u0633\u0628\u062A\u0627 \u0633\u0627\u0628\u062A \u0633\u0627\u0628\u062A\u0639",
         {u"\u0633\u0628\u062A\u0627"}},
        {"G: ain needs a, o or e", u"sabt", sbt, u"\u0639\u0633\u0628\u062A", {}},
        {"G: Latin beginning with a backquoted a",
         u"a`sbt",
         sbt,
         u"\u0639\u0633\u0628\u062A",
         {u"\u0639\u0633\u0628\u062A"}},
        {"H: vav needs v or w", u"subt", sbt, u"\u0648\u0633\u0628\u062A", {}},
        {"H: Latin beginning with v",
         u"vsbt",
         sbt,
         u"\u0648\u0633\u0628\u062A",
         {u"\u0648\u0633\u0628\u062A"}},
        {"I: final ain needs a, e or a'", u"sabt", sbt, u"\u0633\u0628\u062A\u0639", {}},
        {"I: Latin ending in e",
         u"sabte",
         sbt,
         u"\u0633\u0628\u062A\u0639",
         {u"\u0633\u0628\u062A\u0639"}},
        {"I: Latin ending in a'",
         u"sabta'",
         sbt,
         u"\u0633\u0627\u0628\u062A\u0639",
         {u"\u0633\u0627\u0628\u062A\u0639"}},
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
    writeHashFile(
        {u"\u0633\u0644\u0627\u0645 \u0635\u0644\u0627\u0645 \u062B\u0644\u0627\u0645\u0647"});
    auto engine = makeEngine();
    TalternativeWordsManager manager(*engine, library.withSeparator(), fileSystem);
    const auto farsi = engine->farsiFromLatinWord(u"Salaam");
    EXPECT_EQ(farsi, u"\u0633\u0644\u0627\u0645");
    EXPECT_EQ(manager.alternativeFarsiWords(farsi), TstringList{u"\u0635\u0644\u0627\u0645"});
    EXPECT_EQ(&manager.transliterationManager, engine.get());
}

TEST_F(AlternativeWords, NoLineOrEmptyValueGivesEmptyList) {
    library.write("hash.txt", "\xEF\xBB\xBF" + encodeUtf8(sbt) + "=\r\n");
    auto engine = makeEngine();
    TalternativeWordsManager manager(*engine, library.withSeparator(), fileSystem);
    EXPECT_TRUE(manager.alternativeFarsiWords(sbt).empty());
    EXPECT_TRUE(manager.alternativeFarsiWords(u"\u0646\u0627\u0646").empty());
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
