#pragma once
// A library loaded at run time, as a host loads an in-process server:
// LoadLibraryW on Windows, dlopen elsewhere.

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace tolvirak {

class ElibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TsharedLibrary {
public:
    // Loads the library; throws ElibraryError naming the file and the reason.
    explicit TsharedLibrary(const std::filesystem::path& file);
    // Unloads it.
    ~TsharedLibrary();
    TsharedLibrary(const TsharedLibrary&) = delete;
    TsharedLibrary& operator=(const TsharedLibrary&) = delete;

    // The address of an exported function; throws ElibraryError when the
    // library has none of that name.
    void* symbol(const std::string& name) const;
    template <class Tfunction> Tfunction* function(const std::string& name) const {
        return reinterpret_cast<Tfunction*>(symbol(name));
    }

private:
    std::filesystem::path file;
    void* handle;
};

// The library loaded once and kept until the program ends, as a host keeps
// an in-process server (and because LeakSanitizer's scan stumbles over the
// thread-local storage of a library unloaded while the program still runs).
inline const TsharedLibrary& keptLibrary(const std::filesystem::path& file) {
    static auto* libraries = new std::map<std::filesystem::path, std::unique_ptr<TsharedLibrary>>;
    auto& library = (*libraries)[file];
    if (!library) library = std::make_unique<TsharedLibrary>(file);
    return *library;
}

} // namespace tolvirak
