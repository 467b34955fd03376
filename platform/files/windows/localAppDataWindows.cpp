// The per-user local application-data folder from the Windows shell.
#include "platform/files/fileSystemU.h"

#include <shlobj.h>
#include <windows.h>

namespace tolvirak {

std::filesystem::path platformLocalAppDataDirectory() {
    wchar_t folder[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, 0, folder))) {
        return {};
    }
    return std::filesystem::path(folder);
}

} // namespace tolvirak
