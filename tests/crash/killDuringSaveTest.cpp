// Kills the correction saver with SIGKILL at random moments, over and over,
// each run going on from the file the last one left. After each kill the
// correction file holds every acknowledged correction and at most one more,
// byte for byte; after the next start only the correction file is in the
// folder.
//
// TOLVIRAK_CRASH_KILLS sets the number of kills (300 by default) and
// TOLVIRAK_CRASH_SEED the seed of the moments (printed by each run).
#include "platform/text/textU.h"
#include "tests/crash/savedCorrections.h"
#include "tests/support/temporaryFolder.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace tolvirak {
namespace {

using testing::TtemporaryFolder;
namespace fs = std::filesystem;

// The correction file after the first count saves.
std::string correctionFileAfter(int count) {
    std::string bytes = "\xEF\xBB\xBF";
    for (int n = 0; n < count; ++n) {
        bytes += encodeUtf8(crashTest::correctionLatin(n) + u"=" + crashTest::correctionPersian(n));
        bytes += "\r\n";
    }
    return bytes;
}

unsigned long environmentNumber(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
}

// One run of the saver, its standard input and output on pipes.
class Tsaver {
public:
    Tsaver(const fs::path& library, const fs::path& dataHome) {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe2 failed");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
        std::vector<std::string> variables{"XDG_DATA_HOME=" + dataHome.string()};
        for (char** variable = environ; *variable; ++variable) {
            if (!std::string_view(*variable).starts_with("XDG_DATA_HOME=")) {
                variables.emplace_back(*variable);
            }
        }
        std::vector<char*> environment;
        for (auto& variable : variables) {
            environment.push_back(variable.data());
        }
        environment.push_back(nullptr);
        std::string program = TOLVIRAK_CORRECTION_SAVER;
        std::string folder = library.string();
        char* arguments[] = {program.data(), folder.data(), nullptr};
        const int failure = posix_spawn(&process, program.c_str(), &actions, nullptr, arguments,
                                        environment.data());
        posix_spawn_file_actions_destroy(&actions);
        ::close(input[0]);
        ::close(output[1]);
        toSaver = input[1];
        fromSaver = output[0];
        if (failure != 0) {
            ::close(toSaver);
            ::close(fromSaver);
            throw std::runtime_error("cannot start " + program);
        }
    }
    Tsaver(const Tsaver&) = delete;
    Tsaver& operator=(const Tsaver&) = delete;
    ~Tsaver() {
        if (process > 0) {
            ::kill(process, SIGKILL);
            waitForExit();
        }
        ::close(fromSaver);
        if (toSaver >= 0) {
            ::close(toSaver);
        }
    }

    // The next line of output without its break; false at end of output.
    bool readLine(std::string& line) {
        for (;;) {
            if (const auto end = pending.find('\n'); end != std::string::npos) {
                line = pending.substr(0, end);
                pending.erase(0, end + 1);
                return true;
            }
            char buffer[4096];
            const ssize_t count = ::read(fromSaver, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                return false;
            }
            pending.append(buffer, static_cast<std::size_t>(count));
        }
    }
    void go() {
        const ssize_t written = ::write(toSaver, "go\n", 3);
        ::close(toSaver);
        toSaver = -1;
        if (written != 3) {
            throw std::runtime_error("cannot write to the saver");
        }
    }
    void kill() { ::kill(process, SIGKILL); }
    // The wait status.
    int waitForExit() {
        int status = 0;
        while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
        }
        process = -1;
        return status;
    }

private:
    pid_t process = -1;
    int toSaver = -1;
    int fromSaver = -1;
    std::string pending;
};

struct TkillResults {
    unsigned long kills = 0;
    unsigned long restartsWithLeftovers = 0; // more than the correction file in the folder
    unsigned long savedUnacknowledged = 0;   // killed after a save, before it was acknowledged
    std::string firstLeftover;
};

// Starts and kills the saver `kills` times; a lost or garbled correction
// fails at once. Files other than the correction file that a start leaves
// are counted and removed, so that each restart is judged on its own.
void killRepeatedly(TkillResults& results) {
    const unsigned long kills = environmentNumber("TOLVIRAK_CRASH_KILLS", 300);
    const unsigned long seed =
        environmentNumber("TOLVIRAK_CRASH_SEED", std::random_device{}() & 0xFFFFFFFFu);
    std::cout << "TOLVIRAK_CRASH_SEED=" << seed << " TOLVIRAK_CRASH_KILLS=" << kills << "\n";
    std::mt19937 random(seed);

    TtemporaryFolder library;
    TtemporaryFolder dataHome;
    library.write("combined.txt", "");
    const fs::path folder = dataHome.path() / "Tolvirak Common";
    const fs::path file = folder / "usercorrections.txt";

    int stored = 0;
    // Running means in microseconds: from start to "ready", and between two saves.
    double averageStart = 5000.0;
    double averageSave = 1000.0;
    unsigned long starts = 0;
    unsigned long saveIntervals = 0;
    auto sleepWithin = [&](double span) {
        std::uniform_real_distribution<double> delay(0.0, span);
        std::this_thread::sleep_for(std::chrono::duration<double, std::micro>(delay(random)));
    };
    for (unsigned long kill = 0; kill < kills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + ", seed " + std::to_string(seed));
        const std::string storedBytes = fs::exists(file) ? correctionFileAfter(stored) : "";
        Tsaver saver(library.path(), dataHome.path());
        const auto startedAt = std::chrono::steady_clock::now();
        std::string line;
        if (random() % 8 == 0) {
            // While the engine starts, which must not touch the file.
            sleepWithin(1.5 * averageStart);
            saver.kill();
            while (saver.readLine(line)) {
                ASSERT_EQ(line, "ready " + std::to_string(stored));
            }
            saver.waitForExit();
            ++results.kills;
            ASSERT_EQ(fs::exists(file)
                          ? dataHome.read(fs::path("Tolvirak Common") / "usercorrections.txt")
                          : "",
                      storedBytes)
                << "the correction file changed while the engine started";
            continue;
        }
        ASSERT_TRUE(saver.readLine(line)) << "the saver stopped before it was ready";
        ASSERT_EQ(line, "ready " + std::to_string(stored));
        averageStart +=
            (std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - startedAt)
                 .count() -
             averageStart) /
            static_cast<double>(++starts);
        bool leftover = false;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.path().filename() != "usercorrections.txt") {
                if (results.firstLeftover.empty()) {
                    results.firstLeftover = entry.path().filename().string();
                }
                leftover = true;
                fs::remove(entry.path());
            }
        }
        results.restartsWithLeftovers += leftover ? 1 : 0;

        saver.go();
        int acknowledged = stored;
        const int waitFor = static_cast<int>(random() % 4);
        auto previous = std::chrono::steady_clock::now();
        for (int k = 0; k < waitFor; ++k) {
            ASSERT_TRUE(saver.readLine(line)) << "the saver stopped before it was killed";
            ASSERT_EQ(line, "saved " + std::to_string(acknowledged));
            ++acknowledged;
            const auto now = std::chrono::steady_clock::now();
            if (k > 0) {
                const double interval =
                    std::chrono::duration<double, std::micro>(now - previous).count();
                averageSave += (interval - averageSave) / static_cast<double>(++saveIntervals);
            }
            previous = now;
        }
        // Anywhere within about one save, so that kills land in every step of one.
        sleepWithin(1.5 * averageSave);
        saver.kill();
        while (saver.readLine(line)) {
            ASSERT_EQ(line, "saved " + std::to_string(acknowledged));
            ++acknowledged;
        }
        const int status = saver.waitForExit();
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saver ended by itself, status " << status;
        ++results.kills;

        if (!fs::exists(file)) {
            ASSERT_EQ(acknowledged, 0) << "the correction file is gone";
            continue;
        }
        const std::string bytes =
            dataHome.read(fs::path("Tolvirak Common") / "usercorrections.txt");
        if (bytes == correctionFileAfter(acknowledged)) {
            stored = acknowledged;
        } else if (bytes == correctionFileAfter(acknowledged + 1)) {
            stored = acknowledged + 1;
            ++results.savedUnacknowledged;
        } else {
            FAIL() << "after " << acknowledged
                   << " acknowledged saves the correction file is neither their content nor "
                      "that and one more line:\n"
                   << bytes;
        }
    }
    std::cout << results.kills << " kills, " << stored << " corrections stored, "
              << results.savedUnacknowledged << " kills after an unacknowledged save; mean start "
              << static_cast<int>(averageStart) << " us, mean save "
              << static_cast<int>(averageSave) << " us\n";
}

TEST(CorrectionSaveKilled, KeepsEveryAcknowledgedCorrection) {
    TkillResults results;
    killRepeatedly(results);
}

// A save cut short leaves its temporary file behind; the next start removes it.
TEST(CorrectionSaveKilled, LeavesNoTemporaryFileAfterTheNextStart) {
    TkillResults results;
    killRepeatedly(results);
    EXPECT_EQ(results.restartsWithLeftovers, 0u)
        << "after " << results.restartsWithLeftovers << " of " << results.kills
        << " kills the next start left a file beside the correction file, first "
        << results.firstLeftover;
}

} // namespace
} // namespace tolvirak
