// The user's correction file under faults: files that do not load whole,
// forms that a line cannot hold, saves killed midway, read-only files.
#include "engine/tests/engineFixture.h"
#include "platform/text/textU.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::TengineFixture;

const std::u16string salamFarsi = u"\u0633\u0644\u0627\u0645"; // سلام
const std::u16string ketabFarsi = u"\u06A9\u062A\u0627\u0628"; // کتاب
const std::filesystem::path folderName = "Tolvirak Common";

class CorrectionFile : public TengineFixture {
protected:
    std::string listing() const { return appData.listing(folderName); }
};

// A file that loads only in part is kept whole beside the new one.
TEST_F(CorrectionFile, FileThatLoadsOnlyInPartIsSetAside) {
    struct Tcase {
        const char* what;
        std::string bytes;
        int linesLoaded;
    };
    std::string utf16;
    for (const char c : std::string("salam=x\r\nketaab=y\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    const Tcase cases[] = {
        {"U+0000 between lines", std::string("salam=x\r\n\0ketaab=y\r\ndast=z\r\n", 27), 1},
        {"UTF-16 without byte-order mark", utf16, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        writeCorrectionFile(c.bytes);
        {
            auto engine = makeEngine();
            EXPECT_EQ(engine->userLatinToFarsiList.Count(), c.linesLoaded);
            engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"dast", ketabFarsi, u"");
        }
        EXPECT_EQ(appData.read(folderName / "usercorrections.txt.unreadable"), c.bytes);
        auto engine = makeEngine();
        EXPECT_EQ(engine->userLatinToFarsiList.Count(), c.linesLoaded + 1);
        std::filesystem::remove(userFolder() / "usercorrections.txt.unreadable");
    }
}

TEST_F(CorrectionFile, PairsThatALineCannotHoldAreNotRecorded) {
    writeDictionary({{u"man", u"\u0645\u0646"}});
    auto engine = makeEngine();
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
    const auto saved = correctionFileBytes();

    // Converted all the same, but not recorded.
    EXPECT_NE(engine->farsiFromLatinWord(u"man=x"), u"");
    EXPECT_EQ(engine->farsiFromLatinWord(u"man"), u"\u0645\u0646");
    const int sessionLines = engine->sessionLatinToFarsiList.Count();

    const std::u16string loneHigh(1, char16_t(0xD83D));
    const std::u16string loneLow(1, char16_t(0xDE00));
    struct Tcase {
        std::u16string latin;
        std::u16string farsi;
    };
    const Tcase cases[] = {
        {u"a=b", salamFarsi},
        {u"a\rb", salamFarsi},
        {u"a\nb", salamFarsi},
        {std::u16string(u"a\0b", 3), salamFarsi},
        {u"a" + loneHigh, salamFarsi},
        {loneLow + u"a", salamFarsi},
        {u"ab", u"\u0633=\u0644"},
        {u"ab", u"\u0633\r\n"},
        {u"ab", std::u16string(u"\u0633\0", 2)},
        {u"ab", salamFarsi + loneHigh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(encodeUtf8(c.latin) + " / " + encodeUtf8(c.farsi));
        EXPECT_FALSE(isRecordablePair(c.latin, c.farsi));
        engine->addOrUpdateWordConversionToSessionLatinToFarsiList(c.latin, c.farsi, u"");
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(c.latin, c.farsi, u"");
        EXPECT_EQ(engine->sessionLatinToFarsiList.Count(), sessionLines);
        EXPECT_EQ(engine->userLatinToFarsiList.Count(), 1);
    }
    EXPECT_EQ(correctionFileBytes(), saved);

    // A pair with a surrogate pair and an empty value is fine, and reads back.
    const std::u16string emoji = u"\U0001F600";
    EXPECT_TRUE(isRecordablePair(u"x" + emoji, u""));
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"x" + emoji, u"", u"");
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"ketaab", ketabFarsi, u"");
    const auto reloaded = makeEngine();
    ASSERT_EQ(reloaded->userLatinToFarsiList.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reloaded->userLatinToFarsiList.Strings(i),
                  engine->userLatinToFarsiList.Strings(i));
    }
}

// Temporary files of saves that were killed midway are removed at start and
// before each save; nothing else is touched.
TEST_F(CorrectionFile, StaleTemporaryFilesAreRemoved) {
    const std::string self = std::to_string(currentProcessId());
    const char* const kept[] = {
        "usercorrections.txt.bak",
        "usercorrections.txt.4294967295.0123abcd.tmp.x",
        "usercorrections.txt.0123abcd.tmp",
        "usercorrections.txt.4294967295.FEDCBA98.tmp",
        "usercorrections.txt.4294967296.0123abcd.tmp",
        "usercorrections.txt.04294967.0123abcd.tmp",
        "usercorrections.txt.4294967295.0123abc.tmp",
        "other.txt.4294967295.0123abcd.tmp",
    };
    for (const auto* name : kept) {
        appData.write(folderName / name, "kept");
    }
    const std::string keptListing = listing();
    const auto stale = [&] {
        appData.write(folderName / "usercorrections.txt.4294967295.0123abcd.tmp", "dead process");
        appData.write(folderName / ("usercorrections.txt." + self + ".ffff0000.tmp"), "this one");
    };
    stale();
    auto engine = makeEngine();
    EXPECT_EQ(listing(), keptListing);
    stale();
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
    EXPECT_EQ(listing(), "other.txt.4294967295.0123abcd.tmp usercorrections.txt "
                         "usercorrections.txt.0123abcd.tmp "
                         "usercorrections.txt.04294967.0123abcd.tmp "
                         "usercorrections.txt.4294967295.0123abc.tmp "
                         "usercorrections.txt.4294967295.0123abcd.tmp.x "
                         "usercorrections.txt.4294967295.FEDCBA98.tmp "
                         "usercorrections.txt.4294967296.0123abcd.tmp "
                         "usercorrections.txt.bak");
    for (const auto* name : kept) {
        EXPECT_EQ(appData.read(folderName / name), "kept");
    }
}

// The names that saves use are the ones removed as stale.
TEST_F(CorrectionFile, SavesUseTheTemporaryNamesThatAreRemoved) {
    const auto target = correctionFile();
    const auto first = temporaryNameBeside(target);
    const auto second = temporaryNameBeside(target);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), target.parent_path());
    makeEngine();
    appData.write(folderName / first.filename(), "left by a killed save");
    EXPECT_EQ(removeStaleTemporaryFiles(fileSystem, target), 1);
    EXPECT_EQ(listing(), "");
}

TEST_F(CorrectionFile, ReadOnlyFileIsNotReplaced) {
    auto engine = makeEngine();
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
    const auto before = correctionFileBytes();
    namespace fs = std::filesystem;
    const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(correctionFile(), writable, fs::perm_options::remove);
    try {
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"ketaab", ketabFarsi, u"");
        FAIL() << "the save into a read-only file was not reported";
    } catch (const EfileError& error) {
        EXPECT_EQ(error.path(), correctionFile());
        EXPECT_NE(std::string(error.what()).find("usercorrections.txt"), std::string::npos);
    }
    EXPECT_EQ(correctionFileBytes(), before);
    EXPECT_EQ(fs::status(correctionFile()).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(listing(), "usercorrections.txt");

    // Once it may be written, the next save carries the line that failed.
    fs::permissions(correctionFile(), fs::perms::owner_write, fs::perm_options::add);
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"dast", ketabFarsi, u"");
    EXPECT_EQ(makeEngine()->userLatinToFarsiList.Count(), 3);
}

} // namespace
} // namespace tolvirak
