/*
 * Checks readGrowingText against a fake Windows-style call, and the platform services against the
 * real system. Those checks cover the file holding the test program, a temporary folder deeper
 * than MAX_PATH set through the environment, and font files added to the process. There is one
 * services object per process, so fonts added in one test stay visible in later ones. The font
 * checks therefore compare lists before and after instead of expecting them empty.
 */
#include "platform/system/systemServicesU.h"
#include "tests/support/temporaryFolder.h"
#include "tests/support/testFont.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace tolvirak {
namespace {

using testing::TtemporaryFolder;

bool holds(const std::vector<std::u16string>& names, const std::u16string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A call that answers like GetModuleFileNameW or GetTempPathW with a text of
// the given length, counting the capacities it was offered.
struct TfakeCall {
    std::u16string text;
    bool reportsNeededCapacity;
    std::vector<std::size_t> offered;

    // The text fits only when it is strictly shorter than capacity, which leaves room for the
    // terminator. Otherwise the call returns either the size needed with the terminator or the
    // full capacity, the two truncation styles readGrowingText accepts.
    std::size_t operator()(char16_t* buffer, std::size_t capacity) {
        offered.push_back(capacity);
        if (text.size() < capacity) {
            std::copy(text.begin(), text.end(), buffer);
            buffer[text.size()] = u'\0';
            return text.size();
        }
        if (reportsNeededCapacity) return text.size() + 1;
        std::copy_n(text.begin(), capacity, buffer);
        return capacity;
    }
};

TEST(readGrowingText, GrowsUntilTheWholeTextFits) {
    for (const bool needed : {false, true}) {
        // Lengths around the default 260 capacity: 259 fits at once, while 260 does not, because
        // the terminator needs a slot.
        for (const std::size_t length : {1U, 259U, 260U, 261U, 1000U, 40000U}) {
            SCOPED_TRACE(::testing::Message() << length << (needed ? " needed" : " truncated"));
            std::u16string text(length, u'a');
            text.back() = u'z';
            TfakeCall call{text, needed, {}};
            EXPECT_EQ(readGrowingText(std::ref(call), "a name"), text);
            // For 40000, the call answers 40001 to the first offer of 260, and readGrowingText
            // offers 40001 next.
            if (needed && length >= 260) {
                EXPECT_EQ(call.offered.size(), 2U) << "the needed capacity is taken at once";
            }
        }
    }
}

TEST(readGrowingText, FailureAndEndlessTextAreErrors) {
    EXPECT_THROW(readGrowingText([](char16_t*, std::size_t) -> std::size_t { return 0; }, "x"),
                 EsystemError);
    try {
        // Always answering capacity looks like endless truncation, so the buffer doubles until it
        // passes the default limit, and the error must name what was read.
        readGrowingText([](char16_t*, std::size_t capacity) { return capacity; }, "the name");
        FAIL() << "no error";
    } catch (const EsystemError& error) {
        EXPECT_NE(std::string(error.what()).find("the name"), std::string::npos) << error.what();
    }
}

TEST(systemServices, LibraryFileNameIsTheFileThatHoldsTheCode) {
    const auto name = platformSystemServices().libraryFileName();
    EXPECT_TRUE(name.is_absolute()) << name;
    EXPECT_EQ(name.stem(), "systemTests") << "linked into the test program, the code is in it";
    EXPECT_TRUE(std::filesystem::is_regular_file(name)) << name;
}

TEST(systemServices, TemporaryFolderOfAnyLength) {
    TtemporaryFolder folder;
    auto deep = folder.path();
    // At least 400 characters, beyond MAX_PATH, so on Windows the fallback to the environment
    // variables is exercised.
    while (deep.native().size() < 400)
        deep /= "a-folder-with-a-long-name";
    std::filesystem::create_directories(deep);
#ifdef _WIN32
    testing::TscopedEnvironment tmp("TMP", deep.string());
    testing::TscopedEnvironment temp("TEMP", deep.string());
    // GetTempPathW and its fallback both end the folder with a separator, so the expected path
    // gets one; TMPDIR comes back unchanged.
    const auto expected = deep / "";
#else
    testing::TscopedEnvironment tmp("TMPDIR", deep.string());
    const auto expected = deep;
#endif
    const auto answer = platformSystemServices().temporaryFolder();
    EXPECT_EQ(answer, expected);
}

TEST(systemServices, AnAddedFontFileGivesItsFamily) {
    TtemporaryFolder folder;
    const auto file = folder.path() / "tolvir.ttf";
    testing::writeTestFont(file);
    auto& services = platformSystemServices();
    // Checked absent first, so the presence checked afterwards can only come from this addition.
    EXPECT_FALSE(holds(services.fontFamilies(), testing::testFontFamily));
    EXPECT_EQ(services.addFontResource(file), 1);
    EXPECT_TRUE(holds(services.fontFamilies(), testing::testFontFamily));
}

// The Nastaliq font that ships beside the add-in is listed under the name
// that the add-in sets the selection in.
TEST(systemServices, TheShippedNastaliqFontGivesItsFamily) {
    const auto file = std::filesystem::path(TOLVIRAK_DATA_DIR) / "IranNastaliq.ttf";
    ASSERT_TRUE(std::filesystem::is_regular_file(file)) << file;
    auto& services = platformSystemServices();
    const std::u16string source = u"Noto Nastaliq Urdu";
    // Presence before the addition is recorded, so the check below holds whether or not the family
    // is installed.
    const bool sourceInstalled = holds(services.fontFamilies(), source);
    EXPECT_EQ(services.addFontResource(file), 1);
    const auto families = services.fontFamilies();
    EXPECT_TRUE(holds(families, u"IranNastaliq"));
    EXPECT_EQ(holds(families, source), sourceInstalled) << "the file keeps the source's name";
}

TEST(systemServices, AFileThatIsNoFontAddsNothing) {
    TtemporaryFolder folder;
    auto& services = platformSystemServices();
    const auto before = services.fontFamilies();
    // Neither a text file nor a missing file adds a family, and the process-wide list stays as it
    // was.
    EXPECT_EQ(services.addFontResource(folder.write("not-a-font.ttf", "plain text")), 0);
    EXPECT_EQ(services.addFontResource(folder.path() / "missing.ttf"), 0);
    EXPECT_EQ(services.fontFamilies(), before);
}

} // namespace
} // namespace tolvirak
