#pragma once
// What the fuzz targets share: the libFuzzer entry point, a check that stops
// the run with a message, the split of an input into parts, and readings of
// bytes written here independently of the engine's own.

#include "engine/wordListU.h"
#include "platform/files/fileSystemU.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace tolvirak::fuzz {

// A failed check while replaying, so that the other inputs still run.
class EfuzzCheckFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Set by the replay; otherwise a failed check prints its message and aborts,
// which libFuzzer reports with the input.
inline bool throwOnFailedCheck = false;

[[noreturn]] void fail(const std::string& message);
inline void check(bool condition, const std::string& message) {
    if (!condition) {
        fail(message);
    }
}

// The input split at its first count - 1 bytes 0xFF (a byte that UTF-8 never
// holds); the last part is the rest of the input, 0xFF included. Missing
// parts are empty.
std::vector<std::string_view> splitInput(std::string_view input, std::size_t count);

// UTF-16 from fuzz bytes that any byte string can reach: UTF-8 sequences
// decode (encoded surrogates too, so that lone surrogates occur), and every
// other byte becomes the code unit of its value.
std::u16string textFromBytes(std::string_view bytes);

// Strict UTF-8 by the table of well-formed byte sequences; nullopt when the
// bytes are not well formed.
std::optional<std::u16string> decodeUtf8Strictly(std::string_view bytes);

// The lines of a word-list file: a byte-order mark skipped, the text up to the
// first U+0000, lines ended by CR, LF or CR LF, no empty line after a final
// break; nullopt when the bytes are not UTF-8.
std::optional<std::vector<std::u16string>> referenceLines(std::string_view bytes);

// True when text can stand on either side of one "name=value" line and come
// back the same: no "=", CR, LF, U+0000 or lone surrogate.
bool representable(std::u16string_view text);

std::vector<std::u16string> linesOf(const TwordList& list);

// For messages: UTF-16 as escaped ASCII.
std::string printable(std::u16string_view text);

// Files in memory, for targets that only read.
class TmemoryFileSystem final : public TfileSystem {
public:
    std::map<std::filesystem::path, std::string> files;

    bool fileExists(const std::filesystem::path& path) override;
    bool directoryExists(const std::filesystem::path& path) override;
    bool entryExists(const std::filesystem::path& path) override {
        return fileExists(path) || directoryExists(path);
    }
    bool createDirectory(const std::filesystem::path& path) override;
    std::string readFile(const std::filesystem::path& path,
                         std::uint64_t sizeLimit = defaultReadSizeLimit) override;
    std::string readFileDenyingWrites(const std::filesystem::path& path,
                                      std::uint64_t sizeLimit = defaultReadSizeLimit) override {
        return readFile(path, sizeLimit);
    }
    void writeNewFile(const std::filesystem::path& path, std::string_view bytes) override;
    void replaceFile(const std::filesystem::path& source,
                     const std::filesystem::path& target) override;
    void renameFile(const std::filesystem::path& source,
                    const std::filesystem::path& target) override;
    bool removeFile(const std::filesystem::path& path) noexcept override;
    std::filesystem::path createPrivateDirectory(const std::filesystem::path& parent,
                                                 std::u16string_view prefix) override;
    bool removeDirectoryTree(const std::filesystem::path& path) noexcept override;
    std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder) override;
    std::filesystem::path resolveLinks(const std::filesystem::path& path) override { return path; }
    std::filesystem::path localAppDataDirectory() override { return "/appdata"; }
    std::unique_ptr<TfileLock> tryLockFile(const std::filesystem::path&) override {
        return std::make_unique<TfileLock>();
    }

private:
    std::set<std::filesystem::path> directories{"/", "/appdata", "/library"};
};

// The library folder of TmemoryFileSystem, with a trailing separator.
inline constexpr std::u16string_view memoryLibraryFolder = u"/library/";

// A combined.txt of a handful of words, for targets that convert.
std::string smallDictionary();

} // namespace tolvirak::fuzz
