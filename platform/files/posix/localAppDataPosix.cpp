// The per-user data folder on free desktops: $XDG_DATA_HOME, else ~/.local/share.
#include "platform/files/fileSystemU.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace tolvirak {

std::filesystem::path platformLocalAppDataDirectory() {
    // Used only when it is absolute. Trailing slashes are trimmed but a lone "/" is kept, so
    // "/data//" becomes "/data".
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/') {
        std::string folder(dataHome);
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
        return folder;
    }
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        // The password database gives the home folder when HOME is unset or empty. An empty path
        // means neither source had one.
        const passwd* entry = ::getpwuid(::getuid());
        home = entry ? entry->pw_dir : nullptr;
    }
    if (!home || !*home) {
        return {};
    }
    return std::filesystem::path(home) / ".local" / "share";
}

} // namespace tolvirak
