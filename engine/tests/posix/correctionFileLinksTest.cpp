// The correction file behind a symbolic link, and temporary files of a save
// that another running process has under way.
#include "engine/tests/engineFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace tolvirak {
namespace {

using testing::TengineFixture;

const std::u16string salamFarsi = u"سلام";

class CorrectionFileLinks : public TengineFixture {};

TEST_F(CorrectionFileLinks, SaveWritesThroughSymbolicLink) {
    makeEngine();
    const auto target = appData.write("elsewhere.txt", "");
    std::filesystem::create_symlink("../elsewhere.txt", correctionFile());
    {
        auto engine = makeEngine();
        engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
    }
    EXPECT_TRUE(std::filesystem::is_symlink(correctionFile()));
    EXPECT_EQ(appData.read("elsewhere.txt"),
              "\xEF\xBB\xBFsalam=\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\r\n");
    EXPECT_EQ(appData.listing(), "Tolvirak Common elsewhere.txt");
    EXPECT_EQ(appData.listing("Tolvirak Common"), "usercorrections.txt");
    EXPECT_EQ(makeEngine()->userLatinToFarsiList.Count(), 1);

    // A link to a file not yet made makes that file.
    std::filesystem::remove(target);
    auto engine = makeEngine();
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
    EXPECT_TRUE(std::filesystem::is_symlink(correctionFile()));
    EXPECT_TRUE(std::filesystem::is_regular_file(target));
}

TEST_F(CorrectionFileLinks, TemporaryFileOfARunningProcessStays) {
    makeEngine();
    const auto name = "usercorrections.txt." + std::to_string(::getppid()) + ".0123abcd.tmp";
    appData.write(std::filesystem::path("Tolvirak Common") / name, "a save under way");
    auto engine = makeEngine();
    engine->addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", salamFarsi, u"");
    EXPECT_EQ(appData.listing("Tolvirak Common"), "usercorrections.txt " + name);
}

} // namespace
} // namespace tolvirak
