#include "fileSystemU.h"

#include <atomic>
#include <chrono>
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

// A name beside the target that no other process picks at the same time.
std::filesystem::path temporaryNameBeside(const std::filesystem::path& target) {
    static std::atomic<unsigned> counter{0};
    static const auto seed =
        std::random_device{}() ^
        static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
    auto name = target.filename();
    name += "." + std::to_string(seed % 1000000u) + "-" + std::to_string(counter++) + ".tmp";
    return target.parent_path() / name;
}

} // namespace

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
