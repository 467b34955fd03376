/*
 * Checks one list of registry behaviours against the platform registry, the in-memory registry and
 * the file registry, then the file registry's own rules: it keeps data across instances, refuses
 * damaged or non-regular files without touching them, writes through a symbolic link, keeps the
 * old file when a save fails, and finds its place from the environment. writeSample fills a
 * registry, and registryEntries turns whole roots into tables compared with sampleClasses and
 * sampleMachine, so the sample and both tables must change together. Transactions are checked for
 * undoing on rollback and on destruction, and for keeping on commit.
 */
#include "platform/files/tests/testFileSystem.h"
#include "platform/registry/tests/registryTestSupport.h"
#include "tests/support/temporaryFolder.h"

#include <functional>
#include <gtest/gtest.h>

namespace tolvirak::testing {
namespace {

constexpr auto classes = TregistryRoot::classesRoot;
constexpr auto machine = TregistryRoot::localMachine;

// Values of both kinds, with what the file must escape and text beyond ASCII.
void writeSample(Tregistry& registry) {
    // The empty name is the key's own default value.
    registry.setValue(classes, u"CLSID\\{A}", u"", std::u16string(u"tolvirak Object"));
    registry.setValue(classes, u"CLSID\\{A}\\InprocServer32", u"ThreadingModel",
                      std::u16string(u"Apartment"));
    registry.setValue(classes, u"CLSID\\{A}\\InprocServer32", u"",
                      std::u16string(u"C:\\فارسی\\a\tb\nc%0A.dll"));
    // The leading backslash is dropped: this names the same key as the next lines, so
    // sampleMachine has one key x with three values.
    registry.setValue(machine, u"\\Software\\Office\\AddIns\\x", u"LoadBehavior", std::uint32_t{3});
    // The largest value a uint32 holds, to check that no sign or width is lost.
    registry.setValue(machine, u"Software\\Office\\AddIns\\x", u"Max", std::uint32_t{4294967295u});
    registry.setValue(machine, u"Software\\Office\\AddIns\\x", u"Description", std::u16string());
}

// CLSID has no values, so it shows as "(key)"; within a key the value "" sorts before
// "ThreadingModel".
const std::vector<TregistryEntry> sampleClasses = {
    {u"CLSID", u"(key)", u""},
    {u"CLSID\\{A}", u"", u"tolvirak Object"},
    {u"CLSID\\{A}\\InprocServer32", u"", u"C:\\فارسی\\a\tb\nc%0A.dll"},
    {u"CLSID\\{A}\\InprocServer32", u"ThreadingModel", u"Apartment"},
};
// Software, Office and AddIns were made only as parents by setValue and show as "(key)"; x's
// values sort as Description, LoadBehavior, Max.
const std::vector<TregistryEntry> sampleMachine = {
    {u"Software", u"(key)", u""},
    {u"Software\\Office", u"(key)", u""},
    {u"Software\\Office\\AddIns", u"(key)", u""},
    {u"Software\\Office\\AddIns\\x", u"Description", u""},
    {u"Software\\Office\\AddIns\\x", u"LoadBehavior", std::uint32_t{3}},
    {u"Software\\Office\\AddIns\\x", u"Max", std::uint32_t{4294967295u}},
};

// What every registry does, the file's and the system's alike.
void checkRegistryBehaviour(Tregistry& registry) {
    writeSample(registry);
    EXPECT_EQ(registryEntries(registry, classes), sampleClasses);
    EXPECT_EQ(registryEntries(registry, machine), sampleMachine);

    // Names are compared without regard to case; a value is replaced in place.
    EXPECT_TRUE(registry.keyExists(classes, u"clsid\\{a}\\INPROCSERVER32"));
    EXPECT_EQ(registry.readValue(classes, u"CLSID\\{a}\\InprocServer32", u"threadingmodel"),
              TregistryValue(u"Apartment"));
    // "threadingModel" differs only in case, so it replaces the old value: the key keeps two names
    // ("" and ThreadingModel), and the old spelling reads "Both".
    registry.setValue(classes, u"CLSID\\{A}\\InprocServer32", u"threadingModel",
                      std::u16string(u"Both"));
    EXPECT_EQ(registry.valueNames(classes, u"CLSID\\{A}\\InprocServer32").size(), 2u);
    EXPECT_EQ(registry.readValue(classes, u"CLSID\\{A}\\InprocServer32", u"ThreadingModel"),
              TregistryValue(u"Both"));

    // Removing a value twice, or below a missing key, is no error.
    registry.deleteValue(classes, u"CLSID\\{A}\\InprocServer32", u"ThreadingModel");
    registry.deleteValue(classes, u"CLSID\\{A}\\InprocServer32", u"ThreadingModel");
    registry.deleteValue(classes, u"CLSID\\{B}", u"ThreadingModel");
    EXPECT_EQ(registry.valueNames(classes, u"CLSID\\{A}\\InprocServer32"),
              std::vector<std::u16string>{u""});
    EXPECT_EQ(registry.readValue(classes, u"CLSID\\{A}", u"missing"), std::nullopt);
    EXPECT_EQ(registry.readValue(classes, u"CLSID\\{B}", u""), std::nullopt);
    EXPECT_TRUE(registry.subKeys(classes, u"CLSID\\{B}").empty());

    // A tree goes whole; a sibling whose name starts alike stays.
    registry.createKey(classes, u"CLSID\\{A}B");
    registry.deleteTree(classes, u"CLSID\\{A}");
    EXPECT_FALSE(registry.keyExists(classes, u"CLSID\\{A}\\InprocServer32"));
    EXPECT_FALSE(registry.keyExists(classes, u"CLSID\\{A}"));
    EXPECT_EQ(registry.subKeys(classes, u"CLSID"), std::vector<std::u16string>{u"{A}B"});
    // Removing a tree that is already gone is no error.
    registry.deleteTree(classes, u"CLSID\\{A}");
    registry.deleteTree(classes, u"CLSID");
    registry.deleteTree(machine, u"Software");
    // Empty tables, since registryEntries makes no "(key)" entry for the root itself.
    EXPECT_TRUE(registryEntries(registry, classes).empty());
    EXPECT_TRUE(registryEntries(registry, machine).empty());
}

TEST(PlatformRegistry, KeysAndValuesOfBothKinds) {
    // Must exist before platformRegistry() is used, so the writes land in this test's own place.
    TtestRegistryPlace place;
    checkRegistryBehaviour(platformRegistry());
}

TEST(MemoryRegistry, KeysAndValuesOfBothKinds) {
    TmemoryRegistry registry;
    checkRegistryBehaviour(registry);
}

TEST(MemoryRegistry, RefusesMalformedKeyNames) {
    TmemoryRegistry registry;
    // An empty part between backslashes, a trailing backslash, and a line break inside a name.
    for (const std::u16string_view path : {u"CLSID\\\\x", u"CLSID\\", u"a\nb"}) {
        EXPECT_THROW(registry.createKey(classes, path), EregistryError);
    }
    // No key was made in part before a throw.
    EXPECT_TRUE(registryEntries(registry, classes).empty());
}

TEST(RegistryTransaction, RollbackPutsBackWhatWasThere) {
    TmemoryRegistry registry;
    writeSample(registry);
    const auto before = registry.serialize();
    {
        TregistryTransaction transaction(registry);
        transaction.setValue(classes, u"CLSID\\{A}", u"", std::u16string(u"changed"));
        transaction.setValue(classes, u"CLSID\\{A}", u"added", std::uint32_t{1});
        // Makes {C}, Deep and Deeper, which rollback must remove again.
        transaction.setValue(classes, u"CLSID\\{C}\\Deep\\Deeper", u"", std::uint32_t{2});
        transaction.createKey(machine, u"Software\\Office\\New\\Key");
        transaction.deleteValue(machine, u"Software\\Office\\AddIns\\x", u"Max");
        // A second change to the same value: rollback must restore what was there before the
        // transaction, not "changed".
        transaction.setValue(classes, u"CLSID\\{A}", u"", std::u16string(u"twice"));
        EXPECT_NE(registry.serialize(), before);
        // A tree removal is refused inside a transaction with EregistryError.
        EXPECT_THROW(transaction.deleteTree(classes, u"CLSID"), EregistryError);
        transaction.rollback();
        EXPECT_EQ(registry.serialize(), before);
        // The transaction still works after rollback; this change is undone by the destructor.
        transaction.setValue(classes, u"CLSID\\{A}", u"", std::u16string(u"changed again"));
    }
    EXPECT_EQ(registry.serialize(), before) << "the destructor takes back what is not committed";
    {
        TregistryTransaction transaction(registry);
        transaction.setValue(classes, u"CLSID\\{A}", u"", std::u16string(u"kept"));
        transaction.commit();
    }
    EXPECT_EQ(registry.readValue(classes, u"CLSID\\{A}", u""), TregistryValue(u"kept"));
}

class FileRegistry : public ::testing::Test {
protected:
    TtemporaryFolder folder;
    // A file system over the folder whose failure member makes saving fail on demand.
    TtestFileSystem files{folder.path()};
    // Two folders deep, neither of which exists until a test makes them.
    std::filesystem::path file = folder.path() / "config" / "tolvirak" / "registry.txt";
};

TEST_F(FileRegistry, KeepsWhatWasWrittenAcrossInstances) {
    // The first instance is destroyed at the end of this statement, so only the file carries the
    // data to the second.
    writeSample(*std::make_unique<TfileRegistry>(files, file));
    TfileRegistry again(files, file);
    EXPECT_EQ(registryEntries(again, classes), sampleClasses);
    EXPECT_EQ(registryEntries(again, machine), sampleMachine);
    checkRegistryBehaviour(again);
}

TEST_F(FileRegistry, MissingOrEmptyFileIsAnEmptyRegistry) {
    TfileRegistry registry(files, file);
    // Neither the file nor its folders exist yet, and that is no error.
    EXPECT_FALSE(registry.keyExists(classes, u"CLSID"));
    std::filesystem::create_directories(file.parent_path());
    folder.write(file, "");
    EXPECT_TRUE(registryEntries(registry, classes).empty());
    registry.createKey(classes, u"CLSID");
    // A fresh instance sees the key, so the write reached the file at once.
    EXPECT_TRUE(TfileRegistry(files, file).keyExists(classes, u"CLSID"));
}

// Each damaged text is paired with part of the message it must raise. 4294967296 is one past the
// largest DWORD, -1 has a sign, "%4" is an unfinished escape, and "\xC3" alone is not valid UTF-8.
TEST_F(FileRegistry, DamagedFileIsNamedAndNeverOverwritten) {
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"Other 1\n", "line 1: it does not start with"},
        {"Tolvirak registry 1\nsz\ta\tb\n", "line 2: a value before the first key"},
        {"Tolvirak registry 1\nkey\tHKEY_USERS\\x\n", "line 2: a key outside the known roots"},
        {"Tolvirak registry 1\nkey\tHKEY_CLASSES_ROOT\\\\x\n", "line 2: a key with an empty name"},
        {"Tolvirak registry 1\nkey\tHKEY_CLASSES_ROOT\\x\nsz\ta\\q\n", "line 3: an unknown line"},
        {"Tolvirak registry 1\nkey\tHKEY_CLASSES_ROOT\\x\nsz\ta\tb%4\n",
         "line 3: a malformed string value"},
        {"Tolvirak registry 1\nkey\tHKEY_CLASSES_ROOT\\x\ndword\ta\t4294967296\n",
         "line 3: a DWORD that is no number"},
        {"Tolvirak registry 1\nkey\tHKEY_CLASSES_ROOT\\x\ndword\ta\t-1\n",
         "line 3: a DWORD that is no number"},
        {"Tolvirak registry 1\nkey\tHKEY_CLASSES_ROOT\\x\nsz\ta\t\xC3\n",
         "line 3: a malformed string value"},
        {"Tolvirak registry 1\nkey\tHKEY_CLASSES_ROOT\\x\nbinary\ta\t00\n",
         "line 3: an unknown line"},
    };
    std::filesystem::create_directories(file.parent_path());
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.text);
        folder.write(file, damaged.text);
        TfileRegistry registry(files, file);
        try {
            // Writing is tried first: the file must be read and refused rather than replaced.
            registry.setValue(classes, u"CLSID", u"", std::u16string(u"x"));
            ADD_FAILURE() << "a damaged file was written over";
        } catch (const EregistryError& error) {
            EXPECT_NE(std::string(error.what()).find(damaged.message), std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find("registry.txt"), std::string::npos);
        }
        EXPECT_THROW(registry.readValue(classes, u"x", u"a"), EregistryError);
        EXPECT_THROW(registry.deleteTree(classes, u"x"), EregistryError);
        // The damaged file is left as it was, byte for byte.
        EXPECT_EQ(folder.read(file), damaged.text);
    }
}

// A pipe or a device in the file's place, or a file too large for one, is
// refused at once and left as it is.
TEST_F(FileRegistry, FileThatIsNoRegistryFileIsRefusedAndKept) {
    namespace fs = std::filesystem;
    fs::create_directories(file.parent_path());
    auto cases = testing::nonRegularFileMakers();
    // A header line and then a size one byte past the limit, so only the size makes it wrong.
    cases.emplace_back("more than 64 MiB", [&](const fs::path&) {
        folder.write(file, "Tolvirak registry 1\n");
        fs::resize_file(file, TfileRegistry::registryFileSizeLimit + 1);
    });
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        make(file);
        // symlink_status looks at the entry itself, not at what a link points to.
        const auto kind = fs::symlink_status(file).type();
        TfileRegistry registry(files, file);
        try {
            registry.readValue(classes, u"x", u"a");
            ADD_FAILURE() << "read";
        } catch (const EregistryError& error) {
            EXPECT_NE(std::string(error.what()).find("registry.txt"), std::string::npos);
        }
        EXPECT_THROW(registry.setValue(classes, u"CLSID", u"", std::u16string(u"x")),
                     EregistryError);
        EXPECT_EQ(fs::symlink_status(file).type(), kind);
        // No temporary file is left beside it.
        EXPECT_EQ(folder.listing(file.parent_path()), "registry.txt");
        // Removed so the next case starts from nothing.
        fs::remove(file);
    }
}

#ifndef _WIN32
TEST_F(FileRegistry, ChangesWriteThroughASymbolicLink) {
    std::filesystem::create_directories(file.parent_path());
    const auto real = folder.write("kept elsewhere.txt", "");
    std::filesystem::create_symlink(real, file);
    TfileRegistry registry(files, file);
    registry.setValue(classes, u"CLSID", u"", std::u16string(u"x"));
    // The link is still a link after saving; its target holds the change.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(TfileRegistry(files, real).readValue(classes, u"CLSID", u""), TregistryValue(u"x"));
}
#endif

TEST_F(FileRegistry, KeepsTheOldFileWhenSavingFails) {
    TfileRegistry registry(files, file);
    writeSample(registry);
    const auto before = folder.read(file);
    // Saving fails at three points: part-way through writing, when syncing, and when the new file
    // takes the old one's place.
    for (const auto failure :
         {TtestFileSystem::Tfailure::writeHalfThenFail, TtestFileSystem::Tfailure::syncFails,
          TtestFileSystem::Tfailure::replaceFails}) {
        files.failure = failure;
        EXPECT_THROW(registry.setValue(classes, u"CLSID", u"", std::u16string(u"x")),
                     EregistryError);
        // Removing a tree is a write too and must fail the same way.
        EXPECT_THROW(registry.deleteTree(classes, u"CLSID"), EregistryError);
        EXPECT_EQ(folder.read(file), before);
        // The old content stays and no half-written file is left beside it.
        EXPECT_EQ(folder.listing(file.parent_path()), "registry.txt");
    }
}

TEST(RegistryFilePlace, TheVariableElseTheConfigurationFolder) {
    {
        TscopedEnvironment file("TOLVIRAK_REGISTRY_FILE", "/tests/own.txt");
        EXPECT_EQ(registryFilePlace(), std::filesystem::path("/tests/own.txt"));
    }
    // An empty variable counts as unset.
    TscopedEnvironment file("TOLVIRAK_REGISTRY_FILE", "");
    TscopedEnvironment home("HOME", "/home/someone");
    {
        TscopedEnvironment config("XDG_CONFIG_HOME", "/config");
        EXPECT_EQ(registryFilePlace(), std::filesystem::path("/config/tolvirak/registry.txt"));
    }
    // A relative XDG_CONFIG_HOME is ignored, and HOME/.config is used.
    TscopedEnvironment relative("XDG_CONFIG_HOME", "relative");
    EXPECT_EQ(registryFilePlace(),
              std::filesystem::path("/home/someone/.config/tolvirak/registry.txt"));
}

} // namespace
} // namespace tolvirak::testing
