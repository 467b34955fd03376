// Two programs save the one correction file at the same time, round after
// round, each its own corrections: none is lost.
#include "engine/transliterationManagerU.h"
#include "platform/files/tests/testFileSystem.h"
#include "tests/crash/savedCorrections.h"
#include "tests/support/temporaryFolder.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
// posix_spawn takes the environment as an argument, and environ gives the recorder the test's own.
extern char** environ;
#endif

namespace tolvirak {
namespace {

using testing::TtemporaryFolder;
using testing::TtestFileSystem;

// One run of the recorder, waited for by exitStatus.
class Trecorder {
public:
    // Starts the recorder at once with the library folder, the data folder, the prefix and the
    // count as its arguments, and throws std::runtime_error when it cannot start. Waiting is left
    // to exitStatus.
    Trecorder(const std::filesystem::path& library, const std::filesystem::path& data,
              const std::string& prefix, int count) {
        const std::string program = TOLVIRAK_CORRECTION_RECORDER;
        const std::vector<std::string> arguments{program, library.string(), data.string(), prefix,
                                                 std::to_string(count)};
#ifdef _WIN32
        // CreateProcessW takes one writable command line, so each argument is quoted and followed
        // by a space.
        std::wstring commandLine;
        for (const auto& argument : arguments) {
            commandLine += L"\"" + std::filesystem::path(argument).wstring() + L"\" ";
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            nullptr, &startup, &started)) {
            throw std::runtime_error("cannot start " + program);
        }
        CloseHandle(started.hThread);
        process = started.hProcess;
#else
        // posix_spawn wants a null-terminated array of char*, so the arguments are copied into
        // strings it may point into.
        std::vector<std::string> copies = arguments;
        std::vector<char*> pointers;
        for (auto& copy : copies) {
            pointers.push_back(copy.data());
        }
        pointers.push_back(nullptr);
        if (posix_spawn(&process, program.c_str(), nullptr, nullptr, pointers.data(), environ) !=
            0) {
            throw std::runtime_error("cannot start " + program);
        }
#endif
    }
    Trecorder(const Trecorder&) = delete;
    Trecorder& operator=(const Trecorder&) = delete;

    // The exit status, or -1 when it did not end by itself.
    int exitStatus() {
#ifdef _WIN32
        DWORD status = 0;
        WaitForSingleObject(process, INFINITE);
        const bool known = GetExitCodeProcess(process, &status);
        CloseHandle(process);
        return known ? static_cast<int>(status) : -1;
#else
        int status = 0;
        // A wait interrupted by a signal is retried.
        while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
        }
        // A recorder killed by a signal gives -1, which fails the comparison with 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }

private:
#ifdef _WIN32
    HANDLE process = nullptr;
#else
    pid_t process = -1;
#endif
};

// Both recorders of a round start before either is waited for, so their saves can overlap. 20
// rounds of 10 each must leave 2 × 20 × 10 = 400 corrections.
TEST(TwoPrograms, SavingAtOnceLosesNoCorrection) {
    constexpr int rounds = 20;
    constexpr int perProgram = 10;
    TtemporaryFolder library;
    TtemporaryFolder data;
    // An empty combined.txt gives the engine no shipped entries to mix with the recorded ones.
    library.write("combined.txt", "");
    for (int round = 0; round < rounds; ++round) {
        const std::string name = std::to_string(round);
        // The prefix keeps names apart across programs and rounds. The checks below look up the
        // first program's names in round 3 as a3x followed by n, such as a3x7.
        Trecorder first(library.path(), data.path(), "a" + name + "x", perProgram);
        Trecorder second(library.path(), data.path(), "b" + name + "x", perProgram);
        ASSERT_EQ(first.exitStatus(), 0) << "round " << round;
        ASSERT_EQ(second.exitStatus(), 0) << "round " << round;
    }
    TtestFileSystem fileSystem(data.path());
    TtransliterationManager engine(library.withSeparator(), fileSystem);
    EXPECT_EQ(engine.userLatinToFarsiList.Count(), 2 * rounds * perProgram);
    for (int round = 0; round < rounds; ++round) {
        for (const char* program : {"a", "b"}) {
            for (int n = 0; n < perProgram; ++n) {
                const std::string latin = program + std::to_string(round) + "x" + std::to_string(n);
                // Each name must map to the Persian for its own n, so a line lost or replaced by
                // the other program is named here.
                EXPECT_EQ(engine.userLatinToFarsiList.Values(
                              std::u16string(latin.begin(), latin.end())),
                          crashTest::correctionPersian(n))
                    << latin;
            }
        }
    }
    // Only the correction file may remain, so a temporary or lock file left by a save fails the
    // listing.
    EXPECT_EQ(data.listing("Tolvirak Common"), "usercorrections.txt");
}

} // namespace
} // namespace tolvirak
