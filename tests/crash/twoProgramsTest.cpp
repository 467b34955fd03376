// Two programs save the one correction file at the same time, round after
// round, each its own corrections: none is lost.
#include "savedCorrections.h"
#include "temporaryFolder.h"
#include "transliterationManagerU.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace tolvirak {
namespace {

using testing::TscopedEnvironment;
using testing::TtemporaryFolder;

pid_t startRecorder(const std::filesystem::path& library, const std::string& prefix, int count) {
    std::string program = TOLVIRAK_CORRECTION_RECORDER;
    std::string folder = library.string();
    std::string name = prefix;
    std::string number = std::to_string(count);
    char* arguments[] = {program.data(), folder.data(), name.data(), number.data(), nullptr};
    pid_t process = -1;
    if (posix_spawn(&process, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    return process;
}

int exitStatusOf(pid_t process) {
    int status = 0;
    while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(TwoPrograms, SavingAtOnceLosesNoCorrection) {
    constexpr int rounds = 20;
    constexpr int perProgram = 10;
    TtemporaryFolder library;
    TtemporaryFolder dataHome;
    library.write("combined.txt", "");
    TscopedEnvironment environment("XDG_DATA_HOME", dataHome.path().string());
    for (int round = 0; round < rounds; ++round) {
        const std::string name = std::to_string(round);
        const pid_t first = startRecorder(library.path(), "a" + name + "x", perProgram);
        const pid_t second = startRecorder(library.path(), "b" + name + "x", perProgram);
        ASSERT_EQ(exitStatusOf(first), 0) << "round " << round;
        ASSERT_EQ(exitStatusOf(second), 0) << "round " << round;
    }
    TtransliterationManager engine(library.withSeparator());
    EXPECT_EQ(engine.userLatinToFarsiList.Count(), 2 * rounds * perProgram);
    for (int round = 0; round < rounds; ++round) {
        for (const char* program : {"a", "b"}) {
            for (int n = 0; n < perProgram; ++n) {
                const std::string latin = program + std::to_string(round) + "x" + std::to_string(n);
                EXPECT_EQ(engine.userLatinToFarsiList.Values(
                              std::u16string(latin.begin(), latin.end())),
                          crashTest::correctionPersian(n))
                    << latin;
            }
        }
    }
    EXPECT_EQ(dataHome.listing("Tolvirak Common"), "usercorrections.txt");
}

} // namespace
} // namespace tolvirak
