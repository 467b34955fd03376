#pragma once
// A file system for tests: the platform's, with the application-data folder
// moved to a test folder and failures on demand.

#include "fileSystemU.h"

#include <stdexcept>
#include <string>

namespace tolvirak::testing {

class TtestFileSystem final : public TfileSystem {
public:
    enum class Tfailure { none, writeHalfThenFail, syncFails, replaceFails, readFails };

    explicit TtestFileSystem(std::filesystem::path appData) : appData(std::move(appData)) {}

    Tfailure failure = Tfailure::none;
    int writeCalls = 0;

    bool fileExists(const std::filesystem::path& path) override { return real.fileExists(path); }
    bool directoryExists(const std::filesystem::path& path) override {
        return real.directoryExists(path);
    }
    bool createDirectory(const std::filesystem::path& path) override {
        return real.createDirectory(path);
    }
    std::string readFile(const std::filesystem::path& path) override {
        if (failure == Tfailure::readFails) {
            throw EfileError("Cannot read file \"" + displayPath(path) + "\": injected", path);
        }
        return real.readFile(path);
    }
    void writeNewFile(const std::filesystem::path& path, std::string_view bytes) override {
        ++writeCalls;
        switch (failure) {
        case Tfailure::writeHalfThenFail:
            real.writeNewFile(path, bytes.substr(0, bytes.size() / 2));
            throw EfileError("Cannot write file \"" + displayPath(path) + "\": disk full", path);
        case Tfailure::syncFails:
            real.writeNewFile(path, bytes);
            throw EfileError("Cannot flush file \"" + displayPath(path) + "\": I/O error", path);
        default:
            real.writeNewFile(path, bytes);
        }
    }
    void replaceFile(const std::filesystem::path& source,
                     const std::filesystem::path& target) override {
        if (failure == Tfailure::replaceFails) {
            throw EfileError("Cannot replace file \"" + displayPath(target) + "\": locked", target);
        }
        real.replaceFile(source, target);
    }
    void renameFile(const std::filesystem::path& source,
                    const std::filesystem::path& target) override {
        real.renameFile(source, target);
    }
    bool removeFile(const std::filesystem::path& path) noexcept override {
        return real.removeFile(path);
    }
    std::filesystem::path localAppDataDirectory() override { return appData; }

private:
    TfileSystem& real = platformFileSystem();
    std::filesystem::path appData;
};

} // namespace tolvirak::testing
