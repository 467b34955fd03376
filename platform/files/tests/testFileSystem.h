/*
 * Wraps the platform file system so tests can move the local application-data folder to a folder
 * of their own and make reads, writes or replaces fail on demand. The other operations go to the
 * platform file system, which is handed to TforwardingFileSystem and reached here as inner. A test
 * sets failure before the call it wants to break, and can read writeCalls afterwards to see how
 * many writes were tried.
 */
#pragma once
// A file system for tests: the platform's, with the application-data folder
// moved to a test folder and failures on demand.

#include "platform/files/fileSystemU.h"

#include <string>

namespace tolvirak::testing {

class TtestFileSystem final : public TforwardingFileSystem {
public:
    // A failure stays in force for every later call until failure is set back to none.
    enum class Tfailure { none, writeHalfThenFail, syncFails, replaceFails, readFails };

    explicit TtestFileSystem(std::filesystem::path appData)
        : TforwardingFileSystem(platformFileSystem()), appData(std::move(appData)) {}

    Tfailure failure = Tfailure::none;
    // Counted before the failure is applied, so writes that fail are counted too.
    int writeCalls = 0;

    std::string readFile(const std::filesystem::path& path,
                         std::uint64_t sizeLimit = defaultReadSizeLimit) override {
        if (failure == Tfailure::readFails) {
            throw EfileError("Cannot read file \"" + displayPath(path) + "\": injected", path);
        }
        return inner.readFile(path, sizeLimit);
    }
    std::string readFileDenyingWrites(const std::filesystem::path& path,
                                      std::uint64_t sizeLimit = defaultReadSizeLimit) override {
        if (failure == Tfailure::readFails) {
            throw EfileError("Cannot read file \"" + displayPath(path) + "\": injected", path);
        }
        return inner.readFileDenyingWrites(path, sizeLimit);
    }
    void writeNewFile(const std::filesystem::path& path, std::string_view bytes) override {
        ++writeCalls;
        switch (failure) {
        // Leaves a file holding the first half of the bytes, e.g. 3 of 7, so tests can check what
        // a write that fails part way leaves behind.
        case Tfailure::writeHalfThenFail:
            inner.writeNewFile(path, bytes.substr(0, bytes.size() / 2));
            throw EfileError("Cannot write file \"" + displayPath(path) + "\": disk full", path);
        // The whole content reaches the file before the error is thrown, as when the data was
        // written but the flush failed.
        case Tfailure::syncFails:
            inner.writeNewFile(path, bytes);
            throw EfileError("Cannot flush file \"" + displayPath(path) + "\": I/O error", path);
        default: inner.writeNewFile(path, bytes);
        }
    }
    void replaceFile(const std::filesystem::path& source,
                     const std::filesystem::path& target) override {
        if (failure == Tfailure::replaceFails) {
            throw EfileError("Cannot replace file \"" + displayPath(target) + "\": locked", target);
        }
        inner.replaceFile(source, target);
    }
    std::filesystem::path localAppDataDirectory() override { return appData; }

private:
    std::filesystem::path appData;
};

} // namespace tolvirak::testing
