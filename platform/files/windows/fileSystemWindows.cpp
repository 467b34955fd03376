// File access on Windows, through the wide-character Win32 calls.
#include "platform/files/fileSystemU.h"
#include "platform/system/windows/lastErrorU.h"

#include <algorithm>
#include <random>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

namespace tolvirak {
namespace {

// Throws EfileError for path: action, the path, the system's text for error.
[[noreturn]] void fail(const char* action, const std::filesystem::path& path,
                       DWORD error = GetLastError()) {
    // The default error argument is evaluated at the call, so GetLastError is read before building
    // the message can change it.
    throwWin32Error<EfileError>(std::string(action) + " \"" + displayPath(path) + "\"", error,
                                path);
}

// Owns one Win32 handle and closes it on scope exit unless it is INVALID_HANDLE_VALUE; copying is
// forbidden so it is closed only once.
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
    // Closes now and reports whether CloseHandle succeeded, which the destructor cannot; marking
    // the handle invalid stops the destructor closing it again.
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

// Bytes of a file mapped read-only; the view is unmapped when this object dies, so bytes() is only
// usable while it lives.
class TmappedView final : public TfileBytes {
public:
    TmappedView(void* view, std::size_t size) : view(view), size(size) {}
    TmappedView(const TmappedView&) = delete;
    TmappedView& operator=(const TmappedView&) = delete;
    ~TmappedView() override { UnmapViewOfFile(view); }
    std::string_view bytes() const noexcept override {
        return {static_cast<const char*>(view), size};
    }

private:
    void* view;
    std::size_t size;
};

// A file on disk opened for reading, shared as share allows; EfileError
// when it cannot be, or is a pipe or a device. By default another program may
// also rename a file over it while it is read, as a safe save does.
HANDLE openForReading(const std::filesystem::path& path,
                      DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE) {
    // OPEN_EXISTING makes a missing file an error instead of creating it.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        fail("Cannot open file", path);
    }
    // Pipes, consoles and other non-disk handles are refused; the handle is closed here because
    // nothing owns it yet.
    if (GetFileType(file) != FILE_TYPE_DISK) {
        CloseHandle(file);
        throw notARegularFile(path);
    }
    return file;
}

// The rest of an open file, at most sizeLimit bytes.
std::string readAll(HANDLE file, const std::filesystem::path& path, std::uint64_t sizeLimit) {
    // A failed size query counts as zero, and the loop below still reads whatever the file holds.
    LARGE_INTEGER size{};
    const std::uint64_t fileSize =
        GetFileSizeEx(file, &size) && size.QuadPart > 0 ? static_cast<std::uint64_t>(size.QuadPart)
                                                        : 0;
    if (fileSize > sizeLimit) {
        throw fileTooLarge(path, sizeLimit);
    }
    // Straight into the result: sized from the file, grown if it grew.
    std::string bytes(static_cast<std::size_t>(fileSize), '\0');
    std::size_t filled = 0;
    for (;;) {
        char spare[4096];
        // Once the string is full, reads go through spare and are appended, so a file that grew is
        // read to its end. E.g. size 10, file now 12: the first read fills 10, the next gets 2
        // into spare, the third returns 0.
        const bool full = filled == bytes.size();
        char* const into = full ? spare : bytes.data() + filled;
        const auto wanted = static_cast<DWORD>(
            full ? sizeof spare : std::min<std::size_t>(bytes.size() - filled, 1u << 30));
        DWORD count = 0;
        if (!ReadFile(file, into, wanted, &count, nullptr)) {
            fail("Cannot read file", path);
        }
        if (count == 0) {
            break;
        }
        if (full) {
            bytes.append(spare, count);
        }
        filled += count;
        // Checked after every read, so a file that grows past the limit while being read still
        // fails.
        if (filled > sizeLimit) {
            throw fileTooLarge(path, sizeLimit);
        }
    }
    // Shrinks the string when the file turned out shorter than its reported size.
    bytes.resize(filled);
    return bytes;
}

// "D:P(A;OICI;FA;;;<the user's SID>)": full access for the process's user
// alone, nothing inherited from the parent. Empty when the system cannot say.
std::wstring userOnlyAccessList() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        return {};
    }
    Thandle tokenHandle(token);
    DWORD size = 0;
    // This first call only learns the buffer size needed; its failure is expected.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    wchar_t* sid = nullptr;
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &sid)) {
        return {};
    }
    std::wstring list = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
    // The string from ConvertSidToStringSidW must be released with LocalFree once it has been
    // copied into list.
    LocalFree(sid);
    return list;
}

// Removes a folder and everything under it depth-first, carrying on past failures; true only when
// every entry and the folder went, or the folder was already gone.
bool removeTree(const std::filesystem::path& folder) noexcept {
    bool removed = true;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW((folder / L"*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = entry.cFileName;
            if (name == L"." || name == L"..") {
                continue;
            }
            const auto path = folder / name;
            const DWORD attributes = entry.dwFileAttributes;
            // DeleteFileW refuses a read-only file, so the attribute is cleared first.
            if (attributes & FILE_ATTRIBUTE_READONLY) {
                SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
            }
            if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
                // The delete comes before && so an earlier failure never skips it.
                removed = DeleteFileW(path.c_str()) != 0 && removed;
            } else if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                // A junction or a link to a folder goes itself; where it points stays.
                removed = RemoveDirectoryW(path.c_str()) != 0 && removed;
            } else {
                removed = removeTree(path) && removed;
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    if (!RemoveDirectoryW(folder.c_str())) {
        const DWORD error = GetLastError();
        // A folder that is already gone counts as removed; any other error, such as entries left
        // inside, is a failure.
        return removed && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND);
    }
    return removed;
}

// A lock file opened with no sharing: nobody else can open it while it is
// held, and the system removes it when the handle closes, also at the end
// of a process that was killed.
class TwindowsFileLock final : public TfileLock {
public:
    explicit TwindowsFileLock(HANDLE handle) : handle(handle) {}
    TwindowsFileLock(const TwindowsFileLock&) = delete;
    TwindowsFileLock& operator=(const TwindowsFileLock&) = delete;
    ~TwindowsFileLock() override { CloseHandle(handle); }

private:
    HANDLE handle;
};

// The Win32 file system handed out by platformFileSystem; paths reach the wide-character calls
// through path.c_str().
class TwindowsFileSystem final : public TfileSystem {
public:
    bool fileExists(const std::filesystem::path& path) override {
        const DWORD attributes = attributesOf(path);
        // Any existing entry that is not a folder counts as a file; a failed attribute query reads
        // as absent.
        return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool directoryExists(const std::filesystem::path& path) override {
        const DWORD attributes = attributesOf(path);
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    bool entryExists(const std::filesystem::path& path) override {
        // A link's own attributes: where it leads is not asked.
        return attributesOf(path) != INVALID_FILE_ATTRIBUTES;
    }

    bool createDirectory(const std::filesystem::path& path) override {
        // False when the folder already exists or its parent is missing; which of the two is not
        // reported.
        return CreateDirectoryW(path.c_str(), nullptr) != 0;
    }

    std::string readFile(const std::filesystem::path& path,
                         std::uint64_t sizeLimit = defaultReadSizeLimit) override {
        Thandle file(openForReading(path));
        return readAll(file.get(), path, sizeLimit);
    }

    std::string readFileDenyingWrites(const std::filesystem::path& path,
                                      std::uint64_t sizeLimit = defaultReadSizeLimit) override {
        // Sharing only reads makes the open fail while another handle writes, and blocks writers,
        // renames and deletes until the read ends.
        Thandle file(openForReading(path, FILE_SHARE_READ));
        return readAll(file.get(), path, sizeLimit);
    }

    // Any step of mapping that fails falls back to reading the whole file with no size limit; read
    // errors still throw.
    std::shared_ptr<const TfileBytes> mapFile(const std::filesystem::path& path) override {
        Thandle file(openForReading(path));
        LARGE_INTEGER size{};
        // An empty file cannot be mapped; one too large for the address space
        // is left to readFile.
        if (!GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
            static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX / 2) {
            return fileBytesOf(readAll(file.get(), path, UINT64_MAX));
        }
        const HANDLE mapping =
            CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr);
        if (!mapping) {
            return fileBytesOf(readAll(file.get(), path, UINT64_MAX));
        }
        // The view keeps the mapping and the file open.
        void* const view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0);
        CloseHandle(mapping);
        if (!view) {
            return fileBytesOf(readAll(file.get(), path, UINT64_MAX));
        }
        return std::make_shared<TmappedView>(view, static_cast<std::size_t>(size.QuadPart));
    }

    void writeNewFile(const std::filesystem::path& path, std::string_view bytes) override {
        // CREATE_NEW fails when the path exists, so nothing is overwritten, and no sharing keeps
        // others out while it is written.
        Thandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid()) {
            fail("Cannot create file", path);
        }
        std::size_t written = 0;
        while (written < bytes.size()) {
            const DWORD chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
            DWORD count = 0;
            if (!WriteFile(file.get(), bytes.data() + written, chunk, &count, nullptr)) {
                fail("Cannot write file", path);
            }
            // A successful write of zero bytes would loop forever, so it is an error.
            if (count == 0) {
                throw EfileError("Cannot write file \"" + displayPath(path) + "\": nothing written",
                                 path);
            }
            written += count;
        }
        // Flushing and closing are done here so that an error at either step throws instead of
        // being lost in the destructor.
        if (!FlushFileBuffers(file.get())) {
            fail("Cannot flush file", path);
        }
        if (!file.release()) {
            fail("Cannot close file", path);
        }
    }

    void replaceFile(const std::filesystem::path& source,
                     const std::filesystem::path& target) override {
        const DWORD attributes = attributesOf(target);
        // A read-only target is refused before anything moves, reported as access denied.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            fail("Cannot replace file", target, ERROR_ACCESS_DENIED);
        }
        // ReplaceFileW refuses a target that does not exist yet; MoveFileExW does both.
        if (!MoveFileExW(source.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            fail("Cannot replace file", target);
        }
    }

    void renameFile(const std::filesystem::path& source,
                    const std::filesystem::path& target) override {
        const DWORD attributes = attributesOf(source);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
            fail("Cannot rename file", source, ERROR_ACCESS_DENIED);
        }
        // Without MOVEFILE_REPLACE_EXISTING an existing target makes the rename fail instead of
        // being overwritten.
        if (!MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
            fail("Cannot rename file to", target);
        }
    }

    bool removeFile(const std::filesystem::path& path) noexcept override {
        return DeleteFileW(path.c_str()) != 0;
    }

    // Creates a folder under parent named prefix plus ten random lowercase letters or digits, with
    // full access for the current user alone and up to 100 tries when a name is taken.
    std::filesystem::path createPrivateDirectory(const std::filesystem::path& parent,
                                                 std::u16string_view prefix) override {
        const std::wstring accessList = userOnlyAccessList();
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (accessList.empty() || !ConvertStringSecurityDescriptorToSecurityDescriptorW(
                                      accessList.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
            // Captured at once, before anything else can change the last error.
            const DWORD error = GetLastError();
            fail("Cannot create a private folder in", parent, error);
        }
        SECURITY_ATTRIBUTES security{sizeof security, descriptor, FALSE};
        std::random_device random;
        // 0 to 35 maps to '0' to '9' then 'a' to 'z'; e.g. 12 gives 'c'.
        std::uniform_int_distribution<int> digit(0, 35);
        std::filesystem::path folder;
        DWORD error = ERROR_ALREADY_EXISTS;
        // A name that exists is never opened: another random one is tried.
        for (int attempt = 0; attempt < 100 && error == ERROR_ALREADY_EXISTS; ++attempt) {
            std::wstring name(prefix.begin(), prefix.end());
            for (int i = 0; i < 10; ++i) {
                const int value = digit(random);
                name += static_cast<wchar_t>(value < 10 ? L'0' + value : L'a' + value - 10);
            }
            folder = parent / name;
            error = CreateDirectoryW(folder.c_str(), &security) ? ERROR_SUCCESS : GetLastError();
        }
        // Freed before a failure throws, since it was only needed for CreateDirectoryW.
        LocalFree(descriptor);
        if (error != ERROR_SUCCESS) {
            fail("Cannot create folder", folder, error);
        }
        return folder;
    }

    bool removeDirectoryTree(const std::filesystem::path& path) noexcept override {
        return removeTree(path);
    }

    // Gives bare names, not full paths, of plain files only: folders, links and junctions are left
    // out. A folder that cannot be searched gives an empty list, and an empty folder path means
    // the current folder.
    std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder) override {
        std::vector<std::filesystem::path> names;
        const auto pattern = (folder.empty() ? std::filesystem::path(L".") : folder) / L"*";
        WIN32_FIND_DATAW entry{};
        const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) {
            return names;
        }
        do {
            if (!(entry.dwFileAttributes &
                  (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
                names.emplace_back(entry.cFileName);
            }
        } while (FindNextFileW(search, &entry));
        FindClose(search);
        return names;
    }

    // Only a path that is itself a reparse point is resolved; any failure returns path unchanged.
    std::filesystem::path resolveLinks(const std::filesystem::path& path) override {
        const DWORD attributes = attributesOf(path);
        if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            return path;
        }
        // Access 0 with FILE_FLAG_BACKUP_SEMANTICS opens folders as well as files, following the
        // link, just to ask for its final name.
        Thandle file(CreateFileW(path.c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!file.valid()) {
            return path;
        }
        std::wstring final(MAX_PATH, L'\0');
        // Too small a buffer returns the length needed with its terminator, so the string grows
        // and the call repeats; success returns the length without it. E.g. 260 given, 300 needed:
        // resize to 300, retry returns 299, resize to 299.
        for (;;) {
            const DWORD length = GetFinalPathNameByHandleW(
                file.get(), final.data(), static_cast<DWORD>(final.size()), FILE_NAME_NORMALIZED);
            if (length == 0) {
                return path;
            }
            if (length < final.size()) {
                final.resize(length);
                break;
            }
            final.resize(length);
        }
        // The answer carries the \\?\ prefix of long paths.
        if (final.starts_with(L"\\\\?\\UNC\\")) {
            final = L"\\\\" + final.substr(8);
        } else if (final.starts_with(L"\\\\?\\")) {
            final = final.substr(4);
        }
        return std::filesystem::path(final);
    }

    std::filesystem::path localAppDataDirectory() override {
        return platformLocalAppDataDirectory();
    }

    std::unique_ptr<TfileLock> tryLockFile(const std::filesystem::path& path) override {
        // OPEN_ALWAYS creates the lock file when missing; no sharing makes any second open fail
        // while this handle is held.
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // Held, or let go a moment ago and not yet removed.
            if (error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED) {
                return nullptr;
            }
            fail("Cannot open lock file", path, error);
        }
        if (GetFileType(file) != FILE_TYPE_DISK) {
            CloseHandle(file);
            throw notARegularFile(path);
        }
        return std::make_unique<TwindowsFileLock>(file);
    }
};

} // namespace

TfileSystem& platformFileSystem() {
    // One instance for the whole process, made on first use.
    static TwindowsFileSystem fileSystem;
    return fileSystem;
}

std::u16string platformPathSeparator() {
    return u"\\";
}

std::uint32_t currentProcessId() {
    return GetCurrentProcessId();
}

bool processIsRunning(std::uint32_t processId) {
    // Process id 0 is never reported as running.
    if (processId == 0) {
        return false;
    }
    const HANDLE process =
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) {
        // A process that exists but is not ours to open still runs.
        return GetLastError() == ERROR_ACCESS_DENIED;
    }
    // A zero wait times out while the process runs and succeeds once it has exited.
    const bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
}

} // namespace tolvirak
