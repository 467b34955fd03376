/*
 * Checks the platform file system's contract against a fresh temporary folder made by the fixture
 * for each test. Most tests act through platformFileSystem() or saveFileSafely, then read the
 * results back through the folder helper. They end with folder.listing(), which proves no
 * temporary or stray file was left behind. Tests that rely on symbolic links or POSIX permission
 * bits are compiled only outside Windows.
 */
#include "platform/files/fileSystemU.h"
#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::TtemporaryFolder;

// Contract of the platform file system, the same on every platform.
class PlatformFileSystem : public ::testing::Test {
protected:
    TtemporaryFolder folder;
    TfileSystem& fileSystem = platformFileSystem();
};

TEST_F(PlatformFileSystem, SafeSaveCreatesAndReplaces) {
    const auto target = folder.path() / "new.txt";
    // Called three times on one target: it first creates the file, then replaces it with longer
    // bytes, then with an empty file.
    saveFileSafely(fileSystem, target, "first");
    EXPECT_EQ(folder.read("new.txt"), "first");
    saveFileSafely(fileSystem, target, "second, longer");
    EXPECT_EQ(folder.read("new.txt"), "second, longer");
    saveFileSafely(fileSystem, target, "");
    EXPECT_EQ(folder.read("new.txt"), "");
    EXPECT_EQ(folder.listing(), "new.txt");
}

TEST_F(PlatformFileSystem, SafeSaveIntoMissingFolderFailsNamingTarget) {
    const auto target = folder.path() / "absent" / "file.txt";
    try {
        saveFileSafely(fileSystem, target, "x");
        FAIL() << "no error";
    } catch (const EfileError& error) {
        EXPECT_EQ(error.path(), target);
        EXPECT_NE(std::string(error.what()).find("file.txt"), std::string::npos);
    }
    // A failed save leaves nothing in the temporary folder, not even a temporary file.
    EXPECT_EQ(folder.listing(), "");
}

TEST_F(PlatformFileSystem, ExistenceAndFolders) {
    folder.write("file.txt", "x");
    EXPECT_TRUE(fileSystem.fileExists(folder.path() / "file.txt"));
    EXPECT_FALSE(fileSystem.directoryExists(folder.path() / "file.txt"));
    EXPECT_FALSE(fileSystem.fileExists(folder.path()));
    EXPECT_TRUE(fileSystem.directoryExists(folder.path()));
    EXPECT_TRUE(fileSystem.createDirectory(folder.path() / "sub"));
    EXPECT_FALSE(fileSystem.createDirectory(folder.path() / "sub"));
    // The parent "a" is missing, so creation fails rather than making both levels.
    EXPECT_FALSE(fileSystem.createDirectory(folder.path() / "a" / "b")); // one level only
    EXPECT_THROW(fileSystem.readFile(folder.path() / "sub"), EfileError);
    EXPECT_TRUE(fileSystem.entryExists(folder.path() / "file.txt"));
    EXPECT_TRUE(fileSystem.entryExists(folder.path() / "sub"));
    EXPECT_FALSE(fileSystem.entryExists(folder.path() / "absent"));
}

TEST_F(PlatformFileSystem, RenameNeverOverwrites) {
    folder.write("a.txt", "a");
    folder.write("b.txt", "b");
    // The existing target makes the rename throw, and both files keep their bytes.
    EXPECT_THROW(fileSystem.renameFile(folder.path() / "a.txt", folder.path() / "b.txt"),
                 EfileError);
    EXPECT_EQ(folder.read("a.txt"), "a");
    EXPECT_EQ(folder.read("b.txt"), "b");
    fileSystem.renameFile(folder.path() / "a.txt", folder.path() / "c.txt");
    EXPECT_EQ(folder.listing(), "b.txt c.txt");
    EXPECT_TRUE(fileSystem.removeFile(folder.path() / "c.txt"));
    // A second removal finds nothing and reports false instead of throwing.
    EXPECT_FALSE(fileSystem.removeFile(folder.path() / "c.txt"));
}

TEST_F(PlatformFileSystem, ListsFilesOnly) {
    folder.write("b.txt", "b");
    folder.write(std::filesystem::path(u"س.txt"), "s");
    std::filesystem::create_directory(folder.path() / "sub");
    auto names = fileSystem.listFiles(folder.path());
    std::sort(names.begin(), names.end());
    // The folder "sub" is left out, and the non-ASCII name comes back as the same path.
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], std::filesystem::path("b.txt"));
    EXPECT_EQ(names[1], std::filesystem::path(u"س.txt"));
    EXPECT_TRUE(fileSystem.listFiles(folder.path() / "absent").empty());
    // A path without links is its own target.
    EXPECT_EQ(fileSystem.resolveLinks(folder.path() / "b.txt"), folder.path() / "b.txt");
    EXPECT_EQ(fileSystem.resolveLinks(folder.path() / "absent"), folder.path() / "absent");
}

TEST_F(PlatformFileSystem, SafeSaveRefusesReadOnlyTarget) {
    const auto target = folder.write("locked.txt", "old");
    std::filesystem::permissions(target,
                                 std::filesystem::perms::owner_write |
                                     std::filesystem::perms::group_write |
                                     std::filesystem::perms::others_write,
                                 std::filesystem::perm_options::remove);
    // The refusal happens before any temporary file is left, as the listing shows.
    EXPECT_THROW(saveFileSafely(fileSystem, target, "new"), EfileError);
    EXPECT_EQ(folder.read("locked.txt"), "old");
    EXPECT_EQ(folder.listing(), "locked.txt");
    // Gives the owner write permission back before the test ends.
    std::filesystem::permissions(target, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
}

// A target name of up to 255 bytes gets a temporary name that fits beside
// it, still found as stale; long names that begin alike get different ones.
TEST_F(PlatformFileSystem, TemporaryNamesOfLongTargetsFit) {
    const std::string persian = "\xD8\xB3"; // two bytes
    // Lengths of 231, 232 and 255 bytes, a 255-byte name differing only in its last byte, and one
    // 'a' followed by 127 two-byte characters, which also makes 255 bytes.
    const std::string names[] = {
        std::string(231, 'a'),
        std::string(232, 'a'),
        std::string(255, 'a'),
        std::string(254, 'a') + "b",
        "a" + [&] { std::string s; for (int i = 0; i < 127; ++i) s += persian; return s; }(),
    };
    std::vector<std::string> stems;
    for (const auto& name : names) {
        SCOPED_TRACE(name.size());
        const std::filesystem::path target =
            folder.path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
        const auto temporary = temporaryNameBeside(target);
        const auto temporaryName = temporary.filename().u8string();
        EXPECT_LE(temporaryName.size(), 255u);
        EXPECT_EQ(temporary.parent_path(), folder.path());
        stems.push_back(temporaryStem(target));
        // The temporary name begins with the stem, which is how stale temporaries of this target
        // are found.
        EXPECT_EQ(std::u8string_view(temporaryName).substr(0, stems.back().size()),
                  std::u8string(stems.back().begin(), stems.back().end()));
        // The stem is the whole name up to 231 bytes and is shortened above that. It must stay
        // valid UTF-8, so the cut may not split a two-byte character.
        EXPECT_EQ(stems.back() == name, name.size() <= 231);
        EXPECT_TRUE(decodeUtf8(stems.back()).has_value());

        saveFileSafely(fileSystem, target, "saved");
        EXPECT_EQ(folder.read(target), "saved");
        folder.write(temporary, "left by a save that was killed");
        // A file written under the temporary name stands in for a killed save, and exactly one
        // such file is removed.
        EXPECT_EQ(removeStaleTemporaryFiles(fileSystem, target), 1);
        EXPECT_TRUE(fileSystem.removeFile(target));
        EXPECT_EQ(folder.listing(), "");
    }
    // The two 255-byte names agree in their first 254 bytes, yet their stems differ.
    EXPECT_NE(stems[2], stems[3]);
}

TEST_F(PlatformFileSystem, ProcessesAreTold) {
    EXPECT_TRUE(processIsRunning(currentProcessId()));
    EXPECT_FALSE(processIsRunning(0));
    // 4294967295 exceeds INT_MAX and is refused before it could become the pid -1.
    EXPECT_FALSE(processIsRunning(4294967295u));
}

TEST_F(PlatformFileSystem, ReadsNonAsciiPaths) {
    const std::filesystem::path name(u"سلام file.txt");
    folder.write(name, "bytes");
    EXPECT_EQ(fileSystem.readFile(folder.path() / name), "bytes");
}

// readFile and mapFile give the same bytes, a large file's included.
TEST_F(PlatformFileSystem, ReadsAndMapsWholeFiles) {
    // 200000 bytes span many pages. The first and last bytes differ from the rest, so a wrong
    // offset or a short read would show.
    std::string large(200000, 'x');
    large[0] = 'a';
    large.back() = 'z';
    for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"empty.txt", ""},
                                      {"small.txt", "a=1\r\n"},
                                      {"large.txt", large}}) {
        SCOPED_TRACE(name);
        folder.write(name, bytes);
        EXPECT_EQ(fileSystem.readFile(folder.path() / name), bytes);
        const auto mapped = fileSystem.mapFile(folder.path() / name);
        EXPECT_EQ(mapped->bytes(), bytes);
        EXPECT_EQ(fileSystem.readFileDenyingWrites(folder.path() / name), bytes);
    }
    // A missing file fails in openForReading, before any mapping is tried.
    EXPECT_THROW(fileSystem.mapFile(folder.path() / "missing.txt"), EfileError);
    EXPECT_THROW(fileSystem.readFileDenyingWrites(folder.path() / "missing.txt"), EfileError);
    std::filesystem::create_directory(folder.path() / "sub");
    EXPECT_THROW(fileSystem.mapFile(folder.path() / "sub"), EfileError);
}

// Pipes and devices are refused at once, never waited for or read without
// end, and so is a file larger than the reader allows.
TEST_F(PlatformFileSystem, RefusesWhatIsNoRegularFileAndWhatIsTooLarge) {
    const auto five = folder.write("five.txt", "12345");
    // The limit is inclusive: 5 bytes pass a limit of 5 and fail one of 4.
    EXPECT_EQ(fileSystem.readFile(five, 5), "12345");
    EXPECT_EQ(fileSystem.readFileDenyingWrites(five, 5), "12345");
    EXPECT_THROW(fileSystem.readFile(five, 4), EfileError);
    EXPECT_THROW(fileSystem.readFileDenyingWrites(five, 4), EfileError);
#ifdef _WIN32
    std::vector<std::filesystem::path> others{L"\\\\.\\NUL"};
#else
    std::vector<std::filesystem::path> others{"/dev/null"};
#endif
    // Each maker from the test support creates a non-regular entry at a new path in the folder.
    for (const auto& [what, make] : testing::nonRegularFileMakers()) {
        others.push_back(folder.path() / ("other" + std::to_string(others.size())));
        make(others.back());
    }
    for (const auto& other : others) {
        SCOPED_TRACE(displayPath(other));
        for (const auto& read : std::vector<std::function<void()>>{
                 [&] { fileSystem.readFile(other); },
                 [&] { fileSystem.readFileDenyingWrites(other); },
                 [&] { fileSystem.mapFile(other); }}) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const EfileError& error) {
                EXPECT_EQ(error.path(), other);
                // Every way of reading must name the entry and say it is not a regular file,
                // without blocking on a pipe.
                EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos)
                    << error.what();
            }
        }
    }
}

TEST_F(PlatformFileSystem, PrivateFoldersAreNewAndGoWithWhatTheyHold) {
    const auto first = fileSystem.createPrivateDirectory(folder.path(), u"tolvirak-");
    const auto second = fileSystem.createPrivateDirectory(folder.path(), u"tolvirak-");
    EXPECT_NE(first, second);
    for (const auto& made : {first, second}) {
        EXPECT_EQ(made.parent_path(), folder.path());
        EXPECT_TRUE(made.filename().u16string().starts_with(u"tolvirak-"));
        EXPECT_TRUE(fileSystem.directoryExists(made));
#ifndef _WIN32
        // On POSIX the private folder has mode 0700, which is owner_all.
        EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all);
#endif
    }
    EXPECT_THROW(fileSystem.createPrivateDirectory(folder.path() / "absent", u"x"), EfileError);

    folder.write(first / "file.html", "html");
    std::filesystem::create_directory(first / "file_files");
    folder.write(first / "file_files" / "list.xml", "xml");
    EXPECT_TRUE(fileSystem.removeDirectoryTree(first));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_TRUE(fileSystem.directoryExists(second));
    // Removing a tree that is already gone still reports success, since remove_all raises no error
    // for a missing path.
    EXPECT_TRUE(fileSystem.removeDirectoryTree(first)) << "nothing stays";
}

#ifndef _WIN32
TEST_F(PlatformFileSystem, RemovingATreeFollowsNoLink) {
    const auto outside = folder.path() / "outside";
    std::filesystem::create_directory(outside);
    folder.write(outside / "kept.txt", "kept");
    const auto tree = fileSystem.createPrivateDirectory(folder.path(), u"tree-");
    std::filesystem::create_directory_symlink(outside, tree / "folder link");
    std::filesystem::create_symlink(outside / "kept.txt", tree / "file link");
    EXPECT_TRUE(fileSystem.removeDirectoryTree(tree));
    EXPECT_FALSE(std::filesystem::exists(tree));
    // The links inside the tree are removed, while the folder and file they point to keep their
    // content.
    EXPECT_EQ(folder.read(outside / "kept.txt"), "kept");
}
#endif

#ifndef _WIN32
// Links stay links: the file at their end gets the bytes, beside which the
// temporary file is made; a link to a missing file makes that file.
TEST_F(PlatformFileSystem, SafeSaveWritesThroughSymbolicLinks) {
    namespace fs = std::filesystem;
    fs::create_directory(folder.path() / "real");
    folder.write("real/file.txt", "old");
    fs::create_symlink("real/file.txt", folder.path() / "first");
    fs::create_symlink("first", folder.path() / "second");
    fs::create_symlink("real/new.txt", folder.path() / "dangling");
    for (const char* link : {"first", "second", "dangling"}) {
        SCOPED_TRACE(link);
        saveFileSafely(fileSystem, folder.path() / link, link);
        EXPECT_TRUE(fs::is_symlink(folder.path() / link));
        EXPECT_EQ(folder.read(link), link);
    }
    // "second" leads through "first" to the same file, so the last write through it wins.
    EXPECT_EQ(folder.read("real/file.txt"), "second");
    // Every link is still a link, and no temporary file is left beside them. The dangling link's
    // save created real/new.txt.
    EXPECT_EQ(folder.listing(), "dangling first real second");
    EXPECT_EQ(folder.listing("real"), "file.txt new.txt");
}
#endif

TEST_F(PlatformFileSystem, LocalAppDataIsAbsolute) {
    const auto appData = fileSystem.localAppDataDirectory();
    ASSERT_FALSE(appData.empty());
    EXPECT_TRUE(appData.is_absolute()) << displayPath(appData);
    // No trailing separator, matching the trimming of slashes from XDG_DATA_HOME.
    EXPECT_FALSE(appData.u16string().ends_with(platformPathSeparator()));
}

} // namespace
} // namespace tolvirak
