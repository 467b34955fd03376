#include "platform/com/sharedLibraryU.h"
#include "platform/system/windows/lastErrorU.h"

#include <windows.h>

namespace tolvirak {

namespace {

std::string utf8(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

TsharedLibrary::TsharedLibrary(const std::filesystem::path& file)
    : file(file), handle(LoadLibraryW(file.c_str())) {
    if (handle == nullptr) {
        const DWORD error = GetLastError();
        throwWin32Error<ElibraryError>("Cannot load the library \"" + utf8(file) + "\"", error);
    }
}

TsharedLibrary::~TsharedLibrary() {
    FreeLibrary(static_cast<HMODULE>(handle));
}

void* TsharedLibrary::symbol(const std::string& name) const {
    auto address = GetProcAddress(static_cast<HMODULE>(handle), name.c_str());
    if (address == nullptr) {
        throw ElibraryError("The library \"" + utf8(file) + "\" exports no " + name);
    }
    return reinterpret_cast<void*>(address);
}

} // namespace tolvirak
