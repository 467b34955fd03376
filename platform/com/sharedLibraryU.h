#pragma once
// A library loaded at run time, as a host loads an in-process server:
// LoadLibraryW on Windows, dlopen elsewhere.

#include <filesystem>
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

} // namespace tolvirak
