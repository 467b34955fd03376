#include "platform/com/sharedLibraryU.h"

#include <dlfcn.h>

namespace tolvirak {

namespace {

std::string lastError() {
    const char* message = dlerror();
    return message ? message : "unknown error";
}

} // namespace

TsharedLibrary::TsharedLibrary(const std::filesystem::path& file)
    : file(file), handle(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) {
        throw ElibraryError("Cannot load the library \"" + file.string() + "\": " + lastError());
    }
}

TsharedLibrary::~TsharedLibrary() {
    dlclose(handle);
}

void* TsharedLibrary::symbol(const std::string& name) const {
    dlerror();
    void* address = dlsym(handle, name.c_str());
    if (address == nullptr) {
        throw ElibraryError("The library \"" + file.string() + "\" exports no " + name);
    }
    return address;
}

} // namespace tolvirak
