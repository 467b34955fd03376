/*
 * Checks that the local application-data folder follows XDG_DATA_HOME when it holds an absolute
 * path, with its trailing slash dropped, and falls back to .local/share under HOME when it is
 * empty or relative.
 */
#include "platform/files/fileSystemU.h"
#include "tests/support/temporaryFolder.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::TscopedEnvironment;

TEST(LocalAppData, FollowsXdgDataHome) {
    // HOME stays set across all three cases, so each fallback expectation is built from it.
    TscopedEnvironment home("HOME", "/home/someone");
    {
        TscopedEnvironment dataHome("XDG_DATA_HOME", "/data/home/");
        EXPECT_EQ(platformLocalAppDataDirectory(), std::filesystem::path("/data/home"));
    }
    {
        TscopedEnvironment dataHome("XDG_DATA_HOME", "");
        EXPECT_EQ(platformLocalAppDataDirectory(),
                  std::filesystem::path("/home/someone/.local/share"));
    }
    {
        // A relative value is not valid and is ignored.
        TscopedEnvironment dataHome("XDG_DATA_HOME", "relative/dir");
        EXPECT_EQ(platformLocalAppDataDirectory(),
                  std::filesystem::path("/home/someone/.local/share"));
    }
}

} // namespace
} // namespace tolvirak
