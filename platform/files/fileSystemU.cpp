/*
 * Builds the platform-independent file helpers on the TfileSystem interface: errors, in-memory
 * bytes, and a save that writes a temporary file beside the target and then replaces the target
 * with it. Temporary and lock files share one stem made from the target's name, which is shortened
 * with a hash when needed so every name fits 255 bytes of UTF-8. The temporary name carries the
 * saver's process identifier, which lets removeStaleTemporaryFiles recognise leftovers of ended
 * processes.
 */
#include "platform/files/fileSystemU.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <thread>

namespace tolvirak {

EfileError::EfileError(const std::string& message, std::filesystem::path path)
    : std::runtime_error(message), failedPath(std::move(path)) {}

std::string displayPath(const std::filesystem::path& path) {
    const auto text = path.u8string();
    // u8string yields char8_t text; its bytes are copied unchanged into a std::string.
    return std::string(text.begin(), text.end());
}

EfileError fileTooLarge(const std::filesystem::path& path, std::uint64_t sizeLimit) {
    return EfileError("Cannot read file \"" + displayPath(path) + "\": it holds more than " +
                          std::to_string(sizeLimit) + " bytes",
                      path);
}

EfileError notARegularFile(const std::filesystem::path& path) {
    return EfileError("Cannot open file \"" + displayPath(path) + "\": it is not a regular file",
                      path);
}

namespace {

class TbytesInMemory final : public TfileBytes {
public:
    explicit TbytesInMemory(std::string bytes) : content(std::move(bytes)) {}
    std::string_view bytes() const noexcept override { return content; }

private:
    std::string content;
};

} // namespace

std::shared_ptr<const TfileBytes> fileBytesOf(std::string bytes) {
    return std::make_shared<TbytesInMemory>(std::move(bytes));
}

std::shared_ptr<const TfileBytes> TfileSystem::mapFile(const std::filesystem::path& path) {
    // No size limit here: the whole file is read into memory however large it is.
    return fileBytesOf(readFile(path, UINT64_MAX));
}

namespace {

constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t temporaryTokenLength = 8;

// Eight hex digits that differ between the saves of one process.
std::string temporaryToken() {
    static std::atomic<std::uint32_t> counter{0};
    // Seeded once per process; the atomic counter gives each call, from any thread, its own step.
    static const std::uint32_t seed =
        std::random_device{}() ^
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // An odd multiplier keeps consecutive counters apart in every digit.
    const std::uint32_t token = seed + counter++ * 2654435761u;
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(temporaryTokenLength, '0');
    for (std::size_t i = 0; i < temporaryTokenLength; ++i) {
        // Most significant digit first: i = 0 takes bits 28 to 31, and i = 7 takes bits 0 to 3.
        text[i] = digits[(token >> (28 - 4 * i)) & 0xFu];
    }
    return text;
}

bool allOf(std::string_view text, bool (*accept)(char)) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!accept(c)) {
            return false;
        }
    }
    return true;
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHexDigit(char c) {
    return isDecimalDigit(c) || (c >= 'a' && c <= 'f');
}

// The process identifier in a temporary file name of target's, or nothing
// when name is not one.
std::optional<std::uint32_t> temporaryFileProcess(std::string_view name,
                                                  std::string_view targetName) {
    if (!name.starts_with(targetName) || !name.ends_with(temporarySuffix)) {
        return std::nullopt;
    }
    name.remove_prefix(targetName.size());
    name.remove_suffix(temporarySuffix.size());
    // What remains reads ".<process>.<token>".
    if (name.size() < 2 + temporaryTokenLength + 1 || name.front() != '.') {
        return std::nullopt;
    }
    // For target "a.txt" and name "a.txt.1234.0123abcd.tmp", name is now ".1234.0123abcd" (14
    // characters). The token is its last eight, the process the four from index 1, and index 5
    // must hold the dot.
    const auto token = name.substr(name.size() - temporaryTokenLength);
    const auto process = name.substr(1, name.size() - temporaryTokenLength - 2);
    if (name[name.size() - temporaryTokenLength - 1] != '.' || !allOf(token, isHexDigit) ||
        !allOf(process, isDecimalDigit) || process.size() > 10 ||
        (process.size() > 1 && process.front() == '0')) {
        return std::nullopt;
    }
    const auto value = std::stoull(std::string(process));
    if (value > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::string utf8Name(const std::filesystem::path& path) {
    const auto text = path.filename().u8string();
    return std::string(text.begin(), text.end());
}

// The longest file name that file systems commonly allow, in bytes of UTF-8
// (never fewer UTF-16 units than bytes, so it holds on Windows too).
constexpr std::size_t nameLimit = 255;
// The longest ending after the stem: "." process "." token ".tmp".
constexpr std::size_t longestEnding = 1 + 10 + 1 + temporaryTokenLength + temporarySuffix.size();

} // namespace

std::string temporaryStem(const std::filesystem::path& target) {
    std::string name = utf8Name(target);
    // longestEnding is 24, so names of up to 231 bytes are kept whole.
    if (name.size() + longestEnding <= nameLimit) {
        return name;
    }
    // FNV-1a of the whole name tells apart long names that begin alike.
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    }
    // 255 - 24 - 9 = 222 bytes are kept, leaving room for "~" and eight hex digits: 222 + 9 + 24 =
    // 255.
    std::size_t keep = nameLimit - longestEnding - 9;
    // A byte of the form 10xxxxxx continues a UTF-8 character, so stepping back past such bytes
    // makes the cut fall where a character starts.
    while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) {
        --keep; // not inside a character
    }
    static constexpr char digits[] = "0123456789abcdef";
    name.resize(keep);
    name += '~';
    for (int shift = 28; shift >= 0; shift -= 4) {
        name += digits[(hash >> shift) & 0xFu];
    }
    return name;
}

std::filesystem::path temporaryNameBeside(const std::filesystem::path& target) {
    const std::string name = temporaryStem(target) + "." + std::to_string(currentProcessId()) +
                             "." + temporaryToken() + std::string(temporarySuffix);
    return target.parent_path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::filesystem::path lockFileBeside(const std::filesystem::path& target) {
    const std::string name = temporaryStem(target) + ".lock";
    return target.parent_path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::unique_ptr<TfileLock> lockFileWaiting(TfileSystem& fileSystem,
                                           const std::filesystem::path& path,
                                           std::chrono::milliseconds wait) {
    const auto until = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        // Tried before the deadline is checked, so a wait of zero still makes one attempt.
        if (auto lock = fileSystem.tryLockFile(path)) {
            return lock;
        }
        if (std::chrono::steady_clock::now() >= until) {
            throw EfileError("Cannot lock \"" + displayPath(path) + "\": another program held it for " +
                                 std::to_string(wait.count()) + " ms",
                             path);
        }
        std::this_thread::sleep_for(pause);
        // Pauses double from 1 ms and then stay at 16 ms, so polling stays frequent without
        // spinning.
        pause = std::min(pause * 2, std::chrono::milliseconds(16));
    }
}

bool removeStaleLockFile(TfileSystem& fileSystem, const std::filesystem::path& path) noexcept {
    // entryExists comes first because tryLockFile would create a missing lock file. The lock it
    // returns is a temporary destroyed at the end of the expression, which releases it and removes
    // the file.
    try {
        // Taken means no process holds it; letting it go removes it.
        return fileSystem.entryExists(path) && fileSystem.tryLockFile(path) != nullptr;
    } catch (const std::exception&) {
        return false;
    }
}

int removeStaleTemporaryFiles(TfileSystem& fileSystem, const std::filesystem::path& target) {
    const std::string targetName = temporaryStem(target);
    const std::uint32_t self = currentProcessId();
    int removed = 0;
    // Each listed name is matched against target's stem, and the path to remove is rebuilt from
    // the folder and the bare name.
    for (const auto& name : fileSystem.listFiles(target.parent_path())) {
        const auto process = temporaryFileProcess(utf8Name(name), targetName);
        if (process && (*process == self || !processIsRunning(*process)) &&
            fileSystem.removeFile(target.parent_path() / name.filename())) {
            ++removed;
        }
    }
    return removed;
}

void saveFileSafely(TfileSystem& fileSystem, const std::filesystem::path& target,
                    std::string_view bytes) {
    // A symbolic link stays; the file it leads to is the one replaced.
    const auto place = fileSystem.resolveLinks(target);
    // The temporary file lies beside the resolved file, so replaceFile moves it within that file's
    // own folder.
    const auto temporary = temporaryNameBeside(place);
    try {
        fileSystem.writeNewFile(temporary, bytes);
        fileSystem.replaceFile(temporary, place);
    } catch (const std::exception& failure) {
        // Needed also when writeNewFile failed midway and left a partial file; the result is
        // ignored because the save fails anyway.
        fileSystem.removeFile(temporary);
        // The message and path name target as the caller gave it, not the file its links lead to.
        throw EfileError("Cannot save file \"" + displayPath(target) + "\": " + failure.what(),
                         target);
    }
}

} // namespace tolvirak
