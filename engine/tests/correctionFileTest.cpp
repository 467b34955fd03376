// The user's correction file under faults: files that do not load whole,
// forms that a line cannot hold, saves killed midway, read-only files.
#include "engine/tests/engineFixture.h"
#include "platform/text/textU.h"

#include <functional>
#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::TengineFixture;

const std::u16string salamFarsi = u"سلام";
const std::u16string ketabFarsi = u"کتاب";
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

// A folder or a link that leads nowhere under the set-aside name is passed
// over like an earlier set-aside file.
TEST_F(CorrectionFile, SetAsideNameTakenByAnyEntryIsPassedOver) {
    namespace fs = std::filesystem;
    std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> takers{
        {"a folder", [](const fs::path& name) { fs::create_directory(name); }},
    };
#ifndef _WIN32
    takers.emplace_back("a dangling link", [](const fs::path& name) {
        fs::create_symlink("nowhere", name);
    });
#endif
    const auto taken = userFolder() / "usercorrections.txt.unreadable";
    for (const auto& [what, take] : takers) {
        SCOPED_TRACE(what);
        makeEngine();
        writeCorrectionFile(std::string("salam=x\r\n\0", 10));
        take(taken);
        makeEngine()->addOrUpdateWordConversionToUserLatinToFarsiList(u"dast", ketabFarsi, u"");
        EXPECT_EQ(appData.read(folderName / "usercorrections.txt.unreadable.1"),
                  std::string("salam=x\r\n\0", 10));
        EXPECT_TRUE(fs::exists(fs::symlink_status(taken)));
        EXPECT_EQ(makeEngine()->userLatinToFarsiList.Count(), 2);
        fs::remove_all(userFolder());
    }
}

TEST_F(CorrectionFile, PairsThatALineCannotHoldAreNotRecorded) {
    writeDictionary({{u"man", u"من"}});
    auto engine = makeEngine();
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
    const auto saved = correctionFileBytes();

    // Converted all the same, but not recorded.
    EXPECT_NE(engine->farsiFromLatinWord(u"man=x"), u"");
    EXPECT_EQ(engine->farsiFromLatinWord(u"man"), u"من");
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
        {u"ab", u"س=ل"},
        {u"ab", u"س\r\n"},
        {u"ab", std::u16string(u"س\0", 2)},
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

// A read-only file is neither replaced nor moved aside, even when it does
// not decode: the save fails naming it.
TEST_F(CorrectionFile, ReadOnlyFileThatDoesNotDecodeStaysInPlace) {
    namespace fs = std::filesystem;
    const std::string undecodable("salam=x\r\n\xC3", 10);
    writeCorrectionFile(undecodable);
    const auto writable = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    fs::permissions(correctionFile(), writable, fs::perm_options::remove);
    auto engine = makeEngine();
    try {
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"dast", ketabFarsi, u"");
        ADD_FAILURE() << "the read-only file was set aside";
    } catch (const EfileError& error) {
        EXPECT_EQ(error.path(), correctionFile());
    }
    EXPECT_EQ(listing(), "usercorrections.txt");
    EXPECT_EQ(correctionFileBytes(), undecodable);
    EXPECT_EQ(fs::status(correctionFile()).permissions() & fs::perms::owner_write, fs::perms::none);
    fs::permissions(correctionFile(), fs::perms::owner_write, fs::perm_options::add);
}

// A file too large for a correction file, or a pipe or a device in its place, is
// refused as a file that cannot be opened, at once, and left as it is.
TEST_F(CorrectionFile, TooLargeOrNoRegularFileFailsConstructionAndIsKept) {
    makeEngine();
    namespace fs = std::filesystem;
    auto cases = testing::nonRegularFileMakers();
    cases.emplace_back("more than 256 MiB", [&](const fs::path& file) {
        writeCorrectionFile("salam=x\r\n");
        fs::resize_file(file, userCorrectionFileSizeLimit + 1);
    });
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        make(correctionFile());
        const auto kind = fs::symlink_status(correctionFile()).type();
        const auto size = kind == fs::file_type::regular ? fs::file_size(correctionFile()) : 0;
        try {
            makeEngine();
            ADD_FAILURE() << "the engine was made";
        } catch (const EfileError& error) {
            EXPECT_EQ(error.path(), correctionFile());
        }
        EXPECT_EQ(fs::symlink_status(correctionFile()).type(), kind);
        if (kind == fs::file_type::regular) {
            EXPECT_EQ(fs::file_size(correctionFile()), size);
        }
        EXPECT_EQ(listing(), "usercorrections.txt");
        fs::remove(correctionFile());
    }
}

// Two engines over one file, as two programs have them: each save reads the
// file again and puts only its own new corrections on top, in place.
TEST_F(CorrectionFile, SavesKeepWhatAnotherEngineSaved) {
    auto first = makeEngine();
    auto second = makeEngine();
    first->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
    second->addOrUpdateWordConversionToUserLatinToFarsiList(u"ketaab", ketabFarsi, u"");
    first->addOrUpdateWordConversionToUserLatinToFarsiList(u"dast", ketabFarsi, u"");
    second->addOrUpdateWordConversionToUserLatinToFarsiList(u"SALAM", ketabFarsi, u"");
    const std::string expected = "\xEF\xBB\xBFSALAM=" + encodeUtf8(ketabFarsi) + "\r\nketaab=" +
                                 encodeUtf8(ketabFarsi) + "\r\ndast=" + encodeUtf8(ketabFarsi) +
                                 "\r\n";
    EXPECT_EQ(correctionFileBytes(), expected);
    EXPECT_EQ(second->userLatinToFarsiList.SaveToBuffer(), expected);
    // The first engine's earlier correction is not written again over the later one.
    first->addOrUpdateWordConversionToUserLatinToFarsiList(u"bad", salamFarsi, u"");
    EXPECT_EQ(first->userLatinToFarsiList.Values(u"salam"), ketabFarsi);
    EXPECT_EQ(first->userLatinToFarsiList.Count(), 4);
    EXPECT_EQ(listing(), "usercorrections.txt");
}

// While another program holds the file's lock, a save waits a bounded time
// and fails; the correction goes out with the next save. A lock left by a
// program that was killed is removed at start, one that is held stays.
TEST_F(CorrectionFile, LockHeldByAnotherProgram) {
    auto engine = makeEngine();
    const auto lockFile = lockFileBeside(correctionFile());
    {
        const auto held = fileSystem.tryLockFile(lockFile);
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(fileSystem.tryLockFile(lockFile), nullptr);
        try {
            engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
            ADD_FAILURE() << "saved while the lock was held";
        } catch (const EfileError& error) {
            EXPECT_EQ(error.path(), correctionFile());
        }
        EXPECT_FALSE(fileSystem.fileExists(correctionFile()));
        makeEngine();
        EXPECT_TRUE(fileSystem.entryExists(lockFile));
    }
    EXPECT_EQ(listing(), "");
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"ketaab", ketabFarsi, u"");
    EXPECT_EQ(makeEngine()->userLatinToFarsiList.Count(), 2);

    appData.write(folderName / lockFile.filename(), "");
    makeEngine();
    EXPECT_EQ(listing(), "usercorrections.txt");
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
