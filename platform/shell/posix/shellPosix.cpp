// The desktop's "Open" through xdg-open, where there is a desktop.
#include "platform/shell/shellU.h"
#include "platform/text/textU.h"

#include <cstdlib>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tolvirak {

namespace {

bool desktopIsPresent() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x != nullptr && *x != '\0') || (wayland != nullptr && *wayland != '\0');
}

class TxdgOpener final : public TshellOpener {
public:
    void open(const std::u16string& link) override {
        if (!desktopIsPresent()) {
            return;
        }
        auto encoded = encodeUtf8Strictly(link);
        if (!encoded) {
            return;
        }
        std::string& target = *encoded;
        char program[] = "xdg-open";
        char* const arguments[] = {program, target.data(), nullptr};
        // Twice forked, so the opener neither waits for the program nor leaves
        // a child behind; only calls that are safe after fork run in between.
        const pid_t child = fork();
        if (child == 0) {
            if (setsid() < 0 || fork() != 0) {
                _exit(0);
            }
            execvp(program, arguments);
            _exit(127);
        }
        if (child > 0) {
            int status = 0;
            waitpid(child, &status, 0);
        }
    }
};

} // namespace

std::unique_ptr<TshellOpener> createPlatformShellOpener() {
    return std::make_unique<TxdgOpener>();
}

} // namespace tolvirak
