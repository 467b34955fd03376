#include "platform/locale/decimalSeparatorU.h"
#include "tests/support/temporaryFolder.h"

#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

// glibc's newlocale leaks the search list that it makes from LOCPATH (48
// bytes a call); only these tests set LOCPATH.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace tolvirak {
namespace {

using testing::TscopedEnvironment;
using testing::TtemporaryFolder;

// Locales compiled into a test folder, as the machine may have none but C.
class DecimalSeparatorPosix : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TtemporaryFolder;
        for (const char* name : {"de_DE", "en_US"}) {
            const std::string command = std::string("localedef -i ") + name + " -f UTF-8 \"" +
                                        (folder->path() / (std::string(name) + ".UTF-8")).string() +
                                        "\" >/dev/null 2>&1";
            compiled = std::system(command.c_str()) == 0 && compiled;
        }
    }
    static void TearDownTestSuite() { delete folder; }
    void SetUp() override {
        if (!compiled) {
            GTEST_SKIP() << "localedef could not compile the test locales";
        }
    }

    static inline TtemporaryFolder* folder = nullptr;
    static inline bool compiled = true;
    TscopedEnvironment locales{"LOCPATH", folder->path().string()};
    TscopedEnvironment all{"LC_ALL", ""};
    TscopedEnvironment numeric{"LC_NUMERIC", ""};
    TscopedEnvironment lang{"LANG", ""};
};

TEST_F(DecimalSeparatorPosix, FollowsTheEnvironmentsNumericLocale) {
    struct Tcase {
        const char* all;
        const char* numeric;
        const char* lang;
        std::u16string expected;
    };
    const Tcase cases[] = {
        {"", "", "", u"."},
        {"", "", "de_DE.UTF-8", u","},
        {"", "en_US.UTF-8", "de_DE.UTF-8", u"."},
        {"de_DE.UTF-8", "en_US.UTF-8", "", u","},
        {"", "xx_NOWHERE.UTF-8", "", u"."}, // not installed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.all) + "|" + c.numeric + "|" + c.lang);
        TscopedEnvironment all("LC_ALL", c.all);
        TscopedEnvironment numeric("LC_NUMERIC", c.numeric);
        TscopedEnvironment lang("LANG", c.lang);
        EXPECT_EQ(userDecimalSeparator(), c.expected);
    }
}

TEST_F(DecimalSeparatorPosix, LeavesTheProcesssLocaleAlone) {
    TscopedEnvironment lang("LANG", "de_DE.UTF-8");
    const std::string before = std::setlocale(LC_NUMERIC, nullptr);
    EXPECT_EQ(userDecimalSeparator(), u",");
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), before);
    EXPECT_EQ(std::localeconv()->decimal_point, std::string("."));
}

} // namespace
} // namespace tolvirak
