#include "engine/tests/engineFixture.h"
#include "platform/text/textU.h"

#include <gtest/gtest.h>
#include <random>

namespace tolvirak {
namespace {

using testing::combinedFileOf;
using testing::TengineFixture;
using testing::TtestFileSystem;
using Tfailure = testing::TtestFileSystem::Tfailure;

const std::u16string salamFarsi = u"سلام";
const std::u16string ketabFarsi = u"کتاب";
const std::u16string corrected = u"صلام";

TEST(ScrambleDictionaryWord, ReordersReversibly) {
    struct Tcase {
        std::u16string word;
        std::u16string scrambled;
    };
    const Tcase cases[] = {
        {u"", u""},
        {u"a", u"a"},
        {u"ab", u"ab"}, // two units: k = 1 always
        {u"abcde", u"baedc"},
        {u"salam", u"lasma"},
        {salamFarsi, u"سمال"},
        // A negative product gives k <= 0: the whole word is reversed.
        {u"\uFFF0\uFFF0\uFFF0A", u"A\uFFF0\uFFF0\uFFF0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.word));
        EXPECT_EQ(scrambleDictionaryWord(c.word), c.scrambled);
        EXPECT_EQ(unscrambleDictionaryWord(c.scrambled), c.word);
    }
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        std::u16string word(random() % 12, u' ');
        for (auto& unit : word) {
            unit = static_cast<char16_t>(random() % 0x10000);
        }
        const auto scrambled = scrambleDictionaryWord(word);
        ASSERT_EQ(unscrambleDictionaryWord(scrambled), word);
        auto sortedWord = word;
        auto sortedScrambled = scrambled;
        std::sort(sortedWord.begin(), sortedWord.end());
        std::sort(sortedScrambled.begin(), sortedScrambled.end());
        ASSERT_EQ(sortedWord, sortedScrambled);
    }
}

TEST(TextContainsLatinLettersOrSigns, FiftySixCharacters) {
    int members = 0;
    for (char32_t c = 0; c < 0x10000; ++c) {
        members += isLatinLetterOrSign(static_cast<char16_t>(c));
    }
    EXPECT_EQ(members, 56);
    for (const auto* text : {u"", u"۱۲", u"'", u"!", u"\u00C9", u"123 ()."}) {
        EXPECT_FALSE(TtransliterationManager::textContainsLatinLettersOrSigns(text));
    }
    for (const auto* text : {u"`", u"?", u",", u";", u"سa", u"Z"}) {
        EXPECT_TRUE(TtransliterationManager::textContainsLatinLettersOrSigns(text));
    }
}

class TransliterationManager : public TengineFixture {};

TEST_F(TransliterationManager, ConvertsThroughDictionaryAndRules) {
    writeDictionary({{u"salam", salamFarsi}, {u"ketaab", ketabFarsi}});
    auto engine = makeEngine();
    struct Tcase {
        std::u16string latin;
        std::u16string farsi;
    };
    const Tcase cases[] = {
        {u"salam", salamFarsi},
        {u"SALAM", salamFarsi},
        {u"Salam", salamFarsi},
        {u"KeTaab", ketabFarsi},
        {u"(salam) ", u"(" + salamFarsi + u") "},
        {u"salam?", u"سلم؟"}, // "salam?" is its own word: rules
        {u"salam,", u"سلم،"},
        {u"dast;", u"دست؛"},
        {u"ma'ni", u"معنی"}, // between letters it is ain
        {u"'salam'", u"'" + salamFarsi + u"'"},
        {u"123", u"123"},
        {u"(!)", u"(!)"},
        {u"", u""},
        {u"\u00C9salam", u"\u00C9" + salamFarsi}, // a capital outside ASCII is no letter
        {u"2b", u"2ب"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.latin));
        EXPECT_EQ(engine->farsiFromLatinWord(c.latin), c.farsi);
    }
    EXPECT_EQ(engine->sessionLatinToFarsiList.IndexOfName(u"SALAM"),
              engine->sessionLatinToFarsiList.IndexOfName(u"salam"));
    EXPECT_EQ(engine->sessionLatinToFarsiList.Names(
                  engine->sessionLatinToFarsiList.IndexOfName(u"salam")),
              u"salam");
    EXPECT_EQ(engine->latinFromFarsiWord(salamFarsi), u"salam");
    EXPECT_EQ(engine->latinFromFarsiWord(u"نان"), u"");
    EXPECT_TRUE(engine->userLatinToFarsiList.Count() == 0);
    EXPECT_FALSE(fileSystem.fileExists(correctionFile()));
}

// People type an apostrophe for ain or a hamza; at either end of a word it may
// also be a quotation mark.
TEST_F(TransliterationManager, ApostropheStandsForAinOrHamza) {
    const std::u16string jam = u"جمع";
    const std::u16string besat = u"بعثت";
    const std::u16string masale = u"مسئله";
    writeDictionary({{u"salam", salamFarsi},
                     {u"jam", jam},
                     {u"be'sat", besat},
                     {u"mas'ale", masale},
                     {u"shey", u"شیء"}});
    auto engine = makeEngine();
    struct Tcase {
        std::u16string latin;
        std::u16string farsi;
    };
    const Tcase cases[] = {
        {u"ta'amol", u"تعمل"}, // not in the dictionary: rules, with ain
        {u"jam'", jam},        // its ain was already there
        {u"shey'", u"شیء"},    // and a hamza too
        {u"be'sat", besat},
        {u"mas'ale", masale},
        {u"'salam", u"'" + salamFarsi},
        {u"salam'", salamFarsi + u"'"},
        {u"a''b", u"ا''ب"}, // no letter on one side: no ain
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.latin));
        EXPECT_EQ(engine->farsiFromLatinWord(c.latin), c.farsi);
    }
    // The word is recorded as it was typed, so it maps back.
    EXPECT_EQ(engine->latinFromFarsiWord(u"تعمل"), u"ta'amol");
    EXPECT_EQ(engine->latinFromFarsiWord(besat), u"be'sat");
    EXPECT_EQ(engine->latinFromFarsiWord(jam), u"jam");
}

// A web or e-mail address is no Persian word: it stays as typed, and only
// that shape does; a dictionary line for it changes nothing.
TEST_F(TransliterationManager, LeavesAddressesAsTyped) {
    writeDictionary(
        {{u"salam", salamFarsi}, {u"www", salamFarsi}, {u"name@example.com", ketabFarsi}});
    auto engine = makeEngine();
    for (const std::u16string address :
         {u"https://example.com", u"HTTP://Example.com/a?b=c,d", u"ftp://x", u"www.example.com",
          u"WWW.Example.COM", u"(www.example.com)", u"name@example.com",
          u"First.Last@Mail.Example.ir,", u"<ali@example.com>.", u"a@b.c"}) {
        SCOPED_TRACE(encodeUtf8(address));
        EXPECT_EQ(engine->farsiFromLatinWord(address), address);
    }
    EXPECT_EQ(engine->sessionLatinToFarsiList.Count(), 0);
    struct Tcase {
        std::u16string latin;
        std::u16string farsi;
    };
    const Tcase converted[] = {
        {u"www", salamFarsi},             // no dot after it
        {u"salam.www.ir", u"سلم.ووو.یر"}, // www. inside
        {u"@salam", u"@" + salamFarsi},   // no local part
        {u"salam@", salamFarsi + u"@"},   // no domain
        {u"salam@ma", u"سلم@ما"},         // no dot in the domain
        {u"salam@.ma", u"سلم@.ما"},       // the dot begins it
        {u"salam@ma.", u"سلم@ما."},       // a final dot is outside the word
        {u"a@b@c.d", u"ا@ب@ک.د"},         // two at signs
        {u"salam:/ma", u"سلم:/ما"},
    };
    for (const auto& c : converted) {
        SCOPED_TRACE(encodeUtf8(c.latin));
        EXPECT_EQ(engine->farsiFromLatinWord(c.latin), c.farsi);
    }
}

TEST_F(TransliterationManager, EveryConversionIsRecordedOnceInTheSession) {
    auto engine = makeEngine();
    engine->farsiFromLatinWord(u"dast");
    engine->farsiFromLatinWord(u"Dast");
    engine->farsiFromLatinWord(u"(dast)");
    EXPECT_EQ(engine->sessionLatinToFarsiList.Count(), 1);
    EXPECT_EQ(engine->sessionFarsiToLatinList.Count(), 1);
    EXPECT_EQ(engine->latinFromFarsiWord(u"دست"), u"dast");
}

// Recording what the session already holds keeps it; a line that differs,
// even only in the case of its name, is still rewritten.
TEST_F(TransliterationManager, RecordingAgainKeepsOrMendsSessionLines) {
    auto engine = makeEngine();
    auto lines = [&] {
        return std::pair{engine->sessionLatinToFarsiList.SaveToBuffer(),
                         engine->sessionFarsiToLatinList.SaveToBuffer()};
    };
    engine->addOrUpdateWordConversionToSessionLatinToFarsiList(u"a", corrected, u"");
    const auto once = lines();
    engine->addOrUpdateWordConversionToSessionLatinToFarsiList(u"a", corrected, u"");
    EXPECT_EQ(lines(), once);
    engine->addOrUpdateWordConversionToSessionLatinToFarsiList(u"b", corrected, u"");
    EXPECT_EQ(engine->latinFromFarsiWord(corrected), u"b");
    // "a" still reads a=corrected, but the reverse line names "b".
    engine->addOrUpdateWordConversionToSessionLatinToFarsiList(u"a", corrected, u"");
    EXPECT_EQ(engine->latinFromFarsiWord(corrected), u"a");
    engine->addOrUpdateWordConversionToSessionLatinToFarsiList(u"A", corrected, u"");
    EXPECT_EQ(engine->sessionLatinToFarsiList.Strings(0), u"A=" + corrected);
    EXPECT_EQ(engine->sessionFarsiToLatinList.Strings(0), corrected + u"=A");
    EXPECT_EQ(engine->sessionLatinToFarsiList.Count(), 2);
    EXPECT_EQ(engine->sessionFarsiToLatinList.Count(), 1);
}

TEST_F(TransliterationManager, SessionCorrectionWinsOverDictionary) {
    writeDictionary({{u"salam", salamFarsi}});
    auto engine = makeEngine();
    EXPECT_EQ(engine->farsiFromLatinWord(u"salam"), salamFarsi);
    engine->addOrUpdateWordConversionToSessionLatinToFarsiList(u"salam", corrected, u"");
    EXPECT_EQ(engine->farsiFromLatinWord(u"Salam"), corrected);
    EXPECT_EQ(engine->latinFromFarsiWord(corrected), u"salam");
}

// A chosen alternative: only the replaced word is known, user list first.
TEST_F(TransliterationManager, CorrectionByReplacedWord) {
    writeDictionary({{u"salam", salamFarsi}});
    auto engine = makeEngine();
    engine->farsiFromLatinWord(u"salam");
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"", corrected, salamFarsi);
    engine->addOrUpdateWordConversionToSessionLatinToFarsiList(u"", corrected, salamFarsi);
    EXPECT_EQ(engine->farsiFromLatinWord(u"salam"), corrected);
    EXPECT_EQ(engine->latinFromFarsiWord(corrected), u"salam");
    EXPECT_EQ(engine->latinFromFarsiWord(salamFarsi), u""); // its reverse line was replaced
    EXPECT_EQ(engine->sessionFarsiToLatinList.Count(), 1);
    EXPECT_EQ(correctionFileBytes(), "\xEF\xBB\xBFsalam=" + encodeUtf8(corrected) + "\r\n");
}

TEST_F(TransliterationManager, CorrectionOfUnknownWordRecordsNothing) {
    auto engine = makeEngine();
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"", corrected, salamFarsi);
    engine->addOrUpdateWordConversionToSessionLatinToFarsiList(u"", corrected, salamFarsi);
    EXPECT_EQ(engine->sessionLatinToFarsiList.Count(), 0);
    EXPECT_EQ(engine->sessionFarsiToLatinList.Count(), 0);
    EXPECT_EQ(engine->userLatinToFarsiList.Count(), 0);
    EXPECT_FALSE(fileSystem.fileExists(correctionFile()));
    EXPECT_EQ(fileSystem.writeCalls, 0);
}

TEST_F(TransliterationManager, GivenLatinLeavesOtherReverseLines) {
    auto engine = makeEngine();
    engine->addOrUpdateWordConversionToSessionLatinToFarsiList(u"salam", salamFarsi, u"");
    engine->addOrUpdateWordConversionToSessionLatinToFarsiList(u"salam", corrected, u"ignored");
    EXPECT_EQ(engine->latinFromFarsiWord(salamFarsi), u"salam");
    EXPECT_EQ(engine->latinFromFarsiWord(corrected), u"salam");
    EXPECT_EQ(engine->sessionLatinToFarsiList.Count(), 1);
    EXPECT_EQ(engine->sessionLatinToFarsiList.Values(u"salam"), corrected);
}

TEST_F(TransliterationManager, UserCorrectionsAreStoredInPlaceAndReloaded) {
    const std::u16string letter = u"نامه"; // not what the rules give
    {
        auto engine = makeEngine();
        EXPECT_TRUE(fileSystem.directoryExists(userFolder()));
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
        EXPECT_EQ(correctionFileBytes(), "\xEF\xBB\xBFsalam=" + encodeUtf8(salamFarsi) + "\r\n");
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"ketaab", letter, u"");
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"Salam", corrected, u"");
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"khali", u"", u"");
        EXPECT_EQ(correctionFileBytes(), "\xEF\xBB\xBFSalam=" + encodeUtf8(corrected) +
                                             "\r\nketaab=" + encodeUtf8(letter) + "\r\nkhali=\r\n");
        // The user list alone does not convert.
        EXPECT_NE(engine->farsiFromLatinWord(u"ketaab"), letter);
    }
    auto engine = makeEngine();
    EXPECT_EQ(engine->farsiFromLatinWord(u"salam"), corrected);
    EXPECT_EQ(engine->farsiFromLatinWord(u"ketaab"), letter);
    EXPECT_EQ(engine->latinFromFarsiWord(letter), u"ketaab");
}

TEST_F(TransliterationManager, LaterLineOfCorrectionFileWins) {
    writeCorrectionFile("salam=" + encodeUtf8(salamFarsi) +
                        "\nnoequals\rSALAM=" + encodeUtf8(corrected));
    auto engine = makeEngine();
    EXPECT_EQ(engine->userLatinToFarsiList.Count(), 3);
    EXPECT_EQ(engine->latinFromFarsiWord(corrected), u"SALAM");
    EXPECT_EQ(engine->farsiFromLatinWord(u"salam"), corrected);
}

TEST_F(TransliterationManager, MissingDictionaryFailsNamingIt) {
    try {
        TtransliterationManager engine(library.withSeparator(), fileSystem);
        FAIL() << "no error";
    } catch (const EfileError& error) {
        EXPECT_NE(std::string(error.what()).find("combined.txt"), std::string::npos)
            << error.what();
    }
}

TEST_F(TransliterationManager, UndecodableDictionaryFallsBackToRules) {
    library.write("combined.txt", "\xFF" + combinedFileOf({{u"salam", corrected}}));
    auto engine = makeEngine();
    EXPECT_EQ(engine->combinedLatinToFarsiList.Count(), 0);
    EXPECT_EQ(engine->farsiFromLatinWord(u"salam"), u"سلم");
}

TEST_F(TransliterationManager, UnopenableCorrectionFileFailsConstruction) {
    makeEngine();
    writeCorrectionFile("salam=x");
    fileSystem.failure = Tfailure::readFails;
    EXPECT_THROW(makeEngine(), EfileError);
}

TEST_F(TransliterationManager, UserFolderThatCannotBeCreated) {
    TtestFileSystem noParent(appData.path() / "absent");
    writeDictionary({});
    TtransliterationManager engine(library.withSeparator(), noParent);
    EXPECT_EQ(engine.userLatinToFarsiList.Count(), 0);
    EXPECT_THROW(engine.addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", corrected, u""),
                 EfileError);
    EXPECT_EQ(engine.userLatinToFarsiList.Values(u"salam"), corrected);
}

TEST_F(TransliterationManager, UserFolderUsesPlatformSeparator) {
    auto engine = makeEngine();
    const auto separator = platformPathSeparator();
    EXPECT_EQ(engine->userLatinToFarsiDirectory,
              appData.path().u16string() + separator + u"Tolvirak Common" + separator);
    EXPECT_EQ(engine->baseDirectory, library.withSeparator());
}

TEST_F(TransliterationManager, KeepsOriginalWhenSaveFails) {
    auto engine = makeEngine();
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
    const auto before = correctionFileBytes();
    for (const auto failure :
         {Tfailure::writeHalfThenFail, Tfailure::syncFails, Tfailure::replaceFails}) {
        SCOPED_TRACE(static_cast<int>(failure));
        fileSystem.failure = failure;
        try {
            engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"ketaab", ketabFarsi, u"");
            FAIL() << "the failed save was not reported";
        } catch (const EfileError& error) {
            EXPECT_EQ(error.path(), correctionFile());
        }
        EXPECT_EQ(correctionFileBytes(), before);
        EXPECT_EQ(appData.listing("Tolvirak Common"), "usercorrections.txt");
        EXPECT_EQ(engine->userLatinToFarsiList.Values(u"ketaab"), ketabFarsi);
    }
    // The next save that succeeds writes the line that failed.
    fileSystem.failure = Tfailure::none;
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"dast", u"دست", u"");
    EXPECT_NE(correctionFileBytes().find("ketaab="), std::string::npos);
}

// A correction file that does not decode is set aside, never overwritten.
TEST_F(TransliterationManager, UnreadableCorrectionFileIsSetAside) {
    const std::string unreadable = "salam=\xC3\x28 broken";
    const auto folder = std::filesystem::path("Tolvirak Common");
    writeCorrectionFile(unreadable);
    appData.write(folder / "usercorrections.txt.unreadable", "earlier");
    {
        auto engine = makeEngine();
        EXPECT_EQ(engine->userLatinToFarsiList.Count(), 0);
        EXPECT_EQ(engine->farsiFromLatinWord(u"salam"), u"سلم");
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"ketaab", ketabFarsi, u"");
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"dast", ketabFarsi, u"");
    }
    EXPECT_EQ(appData.read(folder / "usercorrections.txt.unreadable"), "earlier");
    EXPECT_EQ(appData.read(folder / "usercorrections.txt.unreadable.1"), unreadable);
    EXPECT_EQ(
        appData.listing(folder),
        "usercorrections.txt usercorrections.txt.unreadable usercorrections.txt.unreadable.1");
    auto engine = makeEngine();
    EXPECT_EQ(engine->userLatinToFarsiList.Count(), 2);
}

} // namespace
} // namespace tolvirak
