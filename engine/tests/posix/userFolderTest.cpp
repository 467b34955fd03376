#include "engine/tests/engineFixture.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::TscopedEnvironment;
using testing::TtemporaryFolder;

// With the platform's own file system, corrections go under $XDG_DATA_HOME.
TEST(UserFolder, CorrectionsLiveUnderXdgDataHome) {
    TtemporaryFolder library;
    TtemporaryFolder dataHome;
    library.write("combined.txt", "");
    TscopedEnvironment environment("XDG_DATA_HOME", dataHome.path().string());
    TtransliterationManager engine(library.withSeparator());
    EXPECT_EQ(engine.userLatinToFarsiDirectory, dataHome.path().u16string() + u"/Tolvirak Common/");
    engine.addOrUpdateWordConversionToUserLatinToFarsiList(u"salam", u"سلام", u"");
    EXPECT_EQ(dataHome.read("Tolvirak Common/usercorrections.txt"),
              "\xEF\xBB\xBFsalam=\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\r\n");
}

} // namespace
} // namespace tolvirak
