#include "platform/files/fileSystemU.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>

namespace tolvirak {

EfileError::EfileError(const std::string& message, std::filesystem::path path)
    : std::runtime_error(message), failedPath(std::move(path)) {}

std::string displayPath(const std::filesystem::path& path) {
    const auto text = path.u8string();
    return std::string(text.begin(), text.end());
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
    return fileBytesOf(readFile(path));
}

namespace {

constexpr std::string_view temporarySuffix = ".tmp";
constexpr std::size_t temporaryTokenLength = 8;

// Eight hex digits that differ between the saves of one process.
std::string temporaryToken() {
    static std::atomic<std::uint32_t> counter{0};
    static const std::uint32_t seed =
        std::random_device{}() ^
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // An odd multiplier keeps consecutive counters apart in every digit.
    const std::uint32_t token = seed + counter++ * 2654435761u;
    static constexpr char digits[] = "0123456789abcdef";
    std::string text(temporaryTokenLength, '0');
    for (std::size_t i = 0; i < temporaryTokenLength; ++i) {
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

} // namespace

std::filesystem::path temporaryNameBeside(const std::filesystem::path& target) {
    auto name = target.filename();
    name += "." + std::to_string(currentProcessId()) + "." + temporaryToken() +
            std::string(temporarySuffix);
    return target.parent_path() / name;
}

int removeStaleTemporaryFiles(TfileSystem& fileSystem, const std::filesystem::path& target) {
    const std::string targetName = utf8Name(target);
    const std::uint32_t self = currentProcessId();
    int removed = 0;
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
    const auto temporary = temporaryNameBeside(target);
    try {
        fileSystem.writeNewFile(temporary, bytes);
        fileSystem.replaceFile(temporary, target);
    } catch (const std::exception& failure) {
        fileSystem.removeFile(temporary);
        throw EfileError("Cannot save file \"" + displayPath(target) + "\": " + failure.what(),
                         target);
    }
}

} // namespace tolvirak
