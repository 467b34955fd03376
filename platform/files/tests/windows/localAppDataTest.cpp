#include "platform/files/fileSystemU.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace tolvirak {
namespace {

// The shell's local (non-roaming) folder, which Windows also gives new
// processes as %LOCALAPPDATA%.
TEST(LocalAppData, IsTheShellsLocalFolder) {
    const wchar_t* expected = _wgetenv(L"LOCALAPPDATA");
    ASSERT_NE(expected, nullptr);
    const auto folder = platformLocalAppDataDirectory();
    EXPECT_EQ(_wcsicmp(folder.c_str(), expected), 0) << displayPath(folder);
    EXPECT_EQ(platformFileSystem().localAppDataDirectory(), folder);
}

} // namespace
} // namespace tolvirak
