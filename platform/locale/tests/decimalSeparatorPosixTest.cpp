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

// A locale whose separator is the middle dot, for a character set other
// than UTF-8.
constexpr std::string_view middleDotLocale = R"(LC_NUMERIC
decimal_point "<U00B7>"
thousands_sep ""
grouping -1
END LC_NUMERIC
)";

// Locales compiled into a test folder, as the machine may have none but C.
class DecimalSeparatorPosix : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new TtemporaryFolder;
        // Every other category as en_US has it.
        std::string middleDot(middleDotLocale);
        for (const char* category : {"LC_IDENTIFICATION", "LC_CTYPE", "LC_COLLATE", "LC_TIME",
                                     "LC_MONETARY", "LC_MESSAGES", "LC_PAPER", "LC_NAME",
                                     "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT"}) {
            middleDot += std::string(category) + "\ncopy \"en_US\"\nEND " + category + "\n";
        }
        const std::string middleDotSource = folder->write("middleDot", middleDot).string();
        const struct {
            std::string source;
            const char* charmap;
            const char* name;
        } locales[] = {
            {"de_DE", "UTF-8", "de_DE.UTF-8"},
            {"en_US", "UTF-8", "en_US.UTF-8"},
            // The Arabic decimal separator U+066B.
            {"ps_AF", "UTF-8", "ps_AF.UTF-8"},
            {middleDotSource, "ISO-8859-1", "xx_DOT.ISO-8859-1"},
        };
        for (const auto& locale : locales) {
            const std::string command =
                "localedef -i \"" + locale.source + "\" -f " + locale.charmap + " \"" +
                (folder->path() / locale.name).string() + "\" >/dev/null 2>&1";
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
        // Separators that are not ASCII, whatever the other categories say.
        {"", "", "ps_AF.UTF-8", u"٫"},
        {"", "ps_AF.UTF-8", "C", u"٫"},
        {"", "xx_DOT.ISO-8859-1", "en_US.UTF-8", u"\u00B7"},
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
