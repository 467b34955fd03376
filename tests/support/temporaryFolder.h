#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvirak::testing {

class TtemporaryFolder {
public:
    TtemporaryFolder();
    ~TtemporaryFolder();
    TtemporaryFolder(const TtemporaryFolder&) = delete;
    TtemporaryFolder& operator=(const TtemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return folder; }
    // The folder as the engine takes it: UTF-16 with a trailing separator.
    std::u16string withSeparator() const;
    // Writes bytes to name inside the folder and returns its path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const;
    std::string read(const std::filesystem::path& name) const;
    // The names of the files directly inside folder (or inside this folder), sorted.
    std::string listing(const std::filesystem::path& subfolder = {}) const;

private:
    std::filesystem::path folder;
};

// Sets an environment variable for the lifetime of the object.
class TscopedEnvironment {
public:
    TscopedEnvironment(std::string name, const std::string& value);
    ~TscopedEnvironment();
    TscopedEnvironment(const TscopedEnvironment&) = delete;
    TscopedEnvironment& operator=(const TscopedEnvironment&) = delete;

private:
    std::string name;
    std::string previous;
    bool hadPrevious;
};

// Ways to put at a path what is no regular file and must never be waited
// for or read without end, each with its name: on POSIX a pipe and a link to
// /dev/zero; none elsewhere.
std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>>
nonRegularFileMakers();

} // namespace tolvirak::testing
