/*
 * Gives each test its own empty folder under the system temporary directory and deletes it, with
 * everything in it, when the object is destroyed. Helpers write, read and list files by paths
 * relative to that folder. TscopedEnvironment saves a variable's value, or the fact that it was
 * unset, in its constructor and puts it back in its destructor. Two of them on the same variable
 * therefore restore correctly only when they are destroyed in reverse order of making.
 * nonRegularFileMakers returns named functions, and each one creates a pipe or a symbolic link at
 * a given path.
 */
#include "tests/support/temporaryFolder.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tolvirak::testing {

TtemporaryFolder::TtemporaryFolder() {
    // The counter is shared by every instance in the process and is atomic. Two folders made in
    // one run, even on different threads, therefore differ in their last part even if
    // random_device repeats a value.
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    // create_directory returns false when the name already exists, so a clash just tries a new
    // name. Other failures throw filesystem_error from create_directory itself, and after 100
    // clashes the constructor gives up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate =
            std::filesystem::temp_directory_path() /
            ("tolvirak-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
        if (std::filesystem::create_directory(candidate)) {
            folder = candidate;
            return;
        }
    }
    throw std::runtime_error("Cannot create a temporary folder");
}

TtemporaryFolder::~TtemporaryFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor; whatever
    // could not be removed stays behind without notice.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::u16string TtemporaryFolder::withSeparator() const {
    auto text = folder.u16string();
    // The folder never ends with a separator, because its last part is the generated name. So
    // /tmp/tolvirak-test-7-0 becomes /tmp/tolvirak-test-7-0/ on POSIX, with a backslash instead on
    // Windows.
    text += static_cast<char16_t>(std::filesystem::path::preferred_separator);
    return text;
}

std::filesystem::path TtemporaryFolder::write(const std::filesystem::path& name,
                                              std::string_view bytes) const {
    const auto target = folder / name;
    // Creates any missing folders named in name; for example, "a/b/c.txt" creates a and a/b first.
    // trunc then replaces the content of an existing file.
    std::filesystem::create_directories(target.parent_path());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is checked only after the write, so both a failed open and a failed write end in
    // this exception.
    if (!out) {
        throw std::runtime_error("Cannot write test file");
    }
    return target;
}

std::string TtemporaryFolder::read(const std::filesystem::path& name) const {
    std::ifstream in(folder / name, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot read test file");
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string TtemporaryFolder::listing(const std::filesystem::path& subfolder) const {
    std::vector<std::string> names;
    // Lists only direct children. The default empty subfolder lists the folder itself, and a
    // subfolder that does not exist makes directory_iterator throw filesystem_error.
    for (const auto& entry : std::filesystem::directory_iterator(folder / subfolder)) {
        const auto name = entry.path().filename().u8string();
        // Copying through the iterators keeps the UTF-8 bytes whether u8string yields std::string
        // or std::u8string.
        names.emplace_back(name.begin(), name.end());
    }
    // Sorting by byte value makes the result independent of the order the file system returns; for
    // example, files b and a give "a b".
    std::sort(names.begin(), names.end());
    std::string result;
    for (const auto& name : names) {
        // A space goes before every name but the first, so an empty folder gives an empty string.
        result += (result.empty() ? "" : " ") + name;
    }
    return result;
}

TscopedEnvironment::TscopedEnvironment(std::string variable, const std::string& value)
    : name(std::move(variable)) {
    // setenv may invalidate the pointer that getenv returns, so the old value is copied into
    // previous before the variable is changed.
    const char* old = std::getenv(name.c_str());
    hadPrevious = old != nullptr;
    previous = old ? old : "";
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
}

TscopedEnvironment::~TscopedEnvironment() {
#ifdef _WIN32
    // _putenv_s with an empty value removes the variable, which restores the case where it was
    // unset before.
    _putenv_s(name.c_str(), hadPrevious ? previous.c_str() : "");
#else
    if (hadPrevious) {
        setenv(name.c_str(), previous.c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
#endif
}

std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>>
nonRegularFileMakers() {
    std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>> makers;
#ifndef _WIN32
    makers.emplace_back("a pipe", [](const std::filesystem::path& path) {
        // 0600 gives read and write to the owner only. Any failure, for example an existing path,
        // throws.
        if (::mkfifo(path.c_str(), 0600) != 0) {
            throw std::runtime_error("mkfifo failed");
        }
    });
    makers.emplace_back("a link to /dev/zero", [](const std::filesystem::path& path) {
        std::filesystem::create_symlink("/dev/zero", path);
    });
#endif
    // The list is empty on Windows, so loops over the makers run no case there.
    return makers;
}

} // namespace tolvirak::testing
