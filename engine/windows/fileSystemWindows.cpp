// File access on Windows, through the wide-character Win32 calls.
#include "fileSystemU.h"

#include <algorithm>
#include <windows.h>

namespace tolvirak {
namespace {

std::string describe(const char* action, const std::filesystem::path& path, DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length ? std::wstring(text, length) : L"error " + std::to_wstring(error);
    if (text) {
        LocalFree(text);
    }
    while (!reason.empty() &&
           (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L'.')) {
        reason.pop_back();
    }
    return std::string(action) + " \"" + displayPath(path) +
           "\": " + displayPath(std::filesystem::path(reason));
}

class Thandle {
public:
    explicit Thandle(HANDLE handle) : handle(handle) {}
    Thandle(const Thandle&) = delete;
    Thandle& operator=(const Thandle&) = delete;
    ~Thandle() {
        if (valid()) {
            CloseHandle(handle);
        }
    }
    bool valid() const { return handle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle; }
    BOOL release() {
        const BOOL result = CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
        return result;
    }

private:
    HANDLE handle;
};

DWORD attributesOf(const std::filesystem::path& path) {
    return GetFileAttributesW(path.c_str());
}

class TwindowsFileSystem final : public TfileSystem {
public:
    bool fileExists(const std::filesystem::path& path) override {
        const DWORD attributes = attributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool directoryExists(const std::filesystem::path& path) override {
        const DWORD attributes = attributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool createDirectory(const std::filesystem::path& path) override {
        return CreateDirectoryW(path.c_str(), nullptr) != 0;
    }

    std::string readFile(const std::filesystem::path& path) override {
        Thandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            throw EfileError(describe("Cannot open file", path, GetLastError()), path);
        }
        std::string bytes;
        LARGE_INTEGER size{};
        if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
            bytes.reserve(static_cast<std::size_t>(size.QuadPart));
        }
        char buffer[65536];
        for (;;) {
            DWORD count = 0;
            if (!ReadFile(file.get(), buffer, sizeof buffer, &count, nullptr)) {
                throw EfileError(describe("Cannot read file", path, GetLastError()), path);
            }
            if (count == 0) {
                break;
            }
            bytes.append(buffer, count);
        }
        return bytes;
    }

    void writeNewFile(const std::filesystem::path& path, std::string_view bytes) override {
        Thandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            throw EfileError(describe("Cannot create file", path, GetLastError()), path);
        }
        std::size_t written = 0;
        while (written < bytes.size()) {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
            DWORD count = 0;
            if (!WriteFile(file.get(), bytes.data() + written, chunk, &count, nullptr)) {
                throw EfileError(describe("Cannot write file", path, GetLastError()), path);
            }
            if (count == 0) {
                throw EfileError("Cannot write file \"" + displayPath(path) + "\": nothing written",
                                 path);
            }
            written += count;
        }
        if (!FlushFileBuffers(file.get())) {
            throw EfileError(describe("Cannot flush file", path, GetLastError()), path);
        }
        if (!file.release()) {
            throw EfileError(describe("Cannot close file", path, GetLastError()), path);
        }
    }

    void replaceFile(const std::filesystem::path& source,
                     const std::filesystem::path& target) override {
        // ReplaceFileW refuses a target that does not exist yet; MoveFileExW does both.
        if (!MoveFileExW(source.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            throw EfileError(describe("Cannot replace file", target, GetLastError()), target);
        }
    }

    void renameFile(const std::filesystem::path& source,
                    const std::filesystem::path& target) override {
        if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            throw EfileError(describe("Cannot rename file to", target, GetLastError()), target);
        }
    }

    bool removeFile(const std::filesystem::path& path) noexcept override {
        return DeleteFileW(path.c_str()) != 0;
    }

    std::filesystem::path localAppDataDirectory() override {
        return platformLocalAppDataDirectory();
    }
};

} // namespace

TfileSystem& platformFileSystem() {
    static TwindowsFileSystem fileSystem;
    return fileSystem;
}

std::u16string platformPathSeparator() {
    return u"\\";
}

} // namespace tolvirak
