// File access on POSIX systems.
#include "platform/files/fileSystemU.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvirak {
namespace {

// Joins the action, the quoted display form of the path and the system's text for the error number
// into one message, which every EfileError in this file carries.
std::string describe(const char* action, const std::filesystem::path& path, int error) {
    return std::string(action) + " \"" + displayPath(path) + "\": " + std::strerror(error);
}

// Owns one descriptor and closes it when destroyed. A negative value means it owns none, so the -1
// of a failed open can be wrapped first and checked through get() afterwards.
class TfileDescriptor {
public:
    explicit TfileDescriptor(int descriptor) : descriptor(descriptor) {}
    TfileDescriptor(const TfileDescriptor&) = delete;
    TfileDescriptor& operator=(const TfileDescriptor&) = delete;
    ~TfileDescriptor() {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
    int get() const { return descriptor; }
    // Hands the descriptor over without closing it.
    int releaseOwnership() {
        const int result = descriptor;
        descriptor = -1;
        return result;
    }
    // Closes now so that a failing close is reported.
    int release() {
        // Clears the descriptor even when close fails, because after close the number is no longer
        // ours and the destructor must not close it a second time.
        const int result = ::close(descriptor);
        descriptor = -1;
        return result;
    }

private:
    int descriptor;
};

// Makes a rename in the folder durable; best effort, as some file systems refuse.
void syncDirectoryOf(const std::filesystem::path& path) {
    // The parent of a bare file name is empty, and "." stands for the current folder in its place.
    auto folder = path.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    // O_DIRECTORY makes the open fail on anything but a folder. A failed open only skips the sync.
    TfileDescriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (directory.get() >= 0) {
        ::fsync(directory.get());
    }
}

// True when the file has no write permission for anyone, or none for us.
bool isReadOnly(const std::filesystem::path& path, const struct stat& status) {
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
           ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0;
}

// Owns a read-only mapping of exactly size bytes, and the view from bytes() stays valid until the
// last shared_ptr to it lets go and munmap runs.
class TmappedFile final : public TfileBytes {
public:
    TmappedFile(void* address, std::size_t size) : address(address), size(size) {}
    TmappedFile(const TmappedFile&) = delete;
    TmappedFile& operator=(const TmappedFile&) = delete;
    ~TmappedFile() override { ::munmap(address, size); }
    std::string_view bytes() const noexcept override {
        return {static_cast<const char*>(address), size};
    }

private:
    void* address;
    std::size_t size;
};

// A regular file opened for reading, and its size; EfileError when it
// cannot be, or is a folder, a pipe or a device (which are never waited for:
// a pipe without a writer would block an ordinary open).
int openForReading(const std::filesystem::path& path, std::uint64_t& size) {
    // O_NOCTTY keeps a terminal device opened here from becoming the process's controlling
    // terminal.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        throw EfileError(describe("Cannot open file", path, errno), path);
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        // Saved before close, which may overwrite errno.
        const int error = errno;
        ::close(descriptor);
        throw EfileError(describe("Cannot open file", path, error), path);
    }
    // Folders get the system's EISDIR message; every other non-regular file, such as a pipe or a
    // device, gets notARegularFile.
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        if (S_ISDIR(status.st_mode)) {
            throw EfileError(describe("Cannot open file", path, EISDIR), path);
        }
        throw notARegularFile(path);
    }
    // A negative st_size counts as an empty file.
    size = status.st_size > 0 ? static_cast<std::uint64_t>(status.st_size) : 0;
    return descriptor;
}

// The rest of an open file of the given size, at most sizeLimit bytes.
std::string readAll(int descriptor, std::uint64_t size, const std::filesystem::path& path,
                    std::uint64_t sizeLimit) {
    // The first check uses the size fstat reported: a 5-byte file read with a limit of 4 fails
    // here before any read.
    if (size > sizeLimit) {
        throw fileTooLarge(path, sizeLimit);
    }
    // Straight into the result: sized from the file, grown if it grew.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::size_t filled = 0;
    for (;;) {
        char spare[4096];
        // Once the buffer is full, further reads land in spare. For a 5-byte file the first read
        // fills all 5 bytes, the next goes to spare and returns 0, and the loop ends. Had the file
        // grown by one byte, that byte would be appended from spare instead.
        const bool full = filled == bytes.size();
        char* const into = full ? spare : bytes.data() + filled;
        const ssize_t count = ::read(descriptor, into, full ? sizeof spare : bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw EfileError(describe("Cannot read file", path, errno), path);
        }
        if (count == 0) {
            break;
        }
        if (full) {
            bytes.append(spare, static_cast<std::size_t>(count));
        }
        filled += static_cast<std::size_t>(count);
        // Checked again after each read, because the file can grow past the limit while it is
        // being read.
        if (filled > sizeLimit) {
            throw fileTooLarge(path, sizeLimit);
        }
    }
    // Trims the tail when the file shrank after fstat, e.g. to 3 filled bytes of 5 allocated.
    bytes.resize(filled);
    return bytes;
}

// A lock by flock on an open lock file: the kernel lets it go when the
// process ends. The file is removed while the lock is still held, so that a
// process that opened it meanwhile sees it gone once it has the lock.
class TposixFileLock final : public TfileLock {
public:
    // Takes over a descriptor whose ownership was released, so that only this object closes it.
    TposixFileLock(int descriptor, std::filesystem::path path)
        : descriptor(descriptor), path(std::move(path)) {}
    TposixFileLock(const TposixFileLock&) = delete;
    TposixFileLock& operator=(const TposixFileLock&) = delete;
    ~TposixFileLock() override {
        ::unlink(path.c_str());
        ::close(descriptor);
    }

private:
    int descriptor;
    std::filesystem::path path;
};

class TposixFileSystem final : public TfileSystem {
public:
    // stat follows links, so a link to a file counts as a file, and so does any entry that is not
    // a folder, pipes included.
    bool fileExists(const std::filesystem::path& path) override {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
    }

    bool directoryExists(const std::filesystem::path& path) override {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    }

    // lstat does not follow links, so a dangling link still counts as an entry.
    bool entryExists(const std::filesystem::path& path) override {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0;
    }

    bool createDirectory(const std::filesystem::path& path) override {
        // One level only. Returns false when the entry already exists or the parent is missing.
        // The process umask trims the 0777 mode.
        return ::mkdir(path.c_str(), 0777) == 0;
    }

    std::string readFile(const std::filesystem::path& path,
                         std::uint64_t sizeLimit = defaultReadSizeLimit) override {
        std::uint64_t size = 0;
        TfileDescriptor file(openForReading(path, size));
        return readAll(file.get(), size, path, sizeLimit);
    }

    // Here the same as readFile: nothing is done to keep writers out while reading.
    std::string readFileDenyingWrites(const std::filesystem::path& path,
                                      std::uint64_t sizeLimit = defaultReadSizeLimit) override {
        return readFile(path, sizeLimit);
    }

    std::filesystem::path createPrivateDirectory(const std::filesystem::path& parent,
                                                 std::u16string_view prefix) override {
        // mkdtemp makes the folder with mode 0700 under a name nobody had.
        std::string pattern =
            (parent / std::filesystem::path(std::u16string(prefix))).string() + "XXXXXX";
        // On failure the pattern still holds the name that was tried, and the error names it.
        if (::mkdtemp(pattern.data()) == nullptr) {
            const std::filesystem::path folder(pattern);
            throw EfileError(describe("Cannot create folder", folder, errno), folder);
        }
        return pattern;
    }

    bool removeDirectoryTree(const std::filesystem::path& path) noexcept override {
        // remove_all removes symbolic links themselves and never descends through them.
        std::error_code error;
        std::filesystem::remove_all(path, error);
        return !error;
    }

    std::shared_ptr<const TfileBytes> mapFile(const std::filesystem::path& path) override {
        std::uint64_t fileSize = 0;
        TfileDescriptor file(openForReading(path, fileSize));
        // mmap refuses a length of 0, so an empty file goes to readAll, which returns an empty
        // string. A size that does not fit in size_t exceeds the SIZE_MAX limit, so readAll throws
        // fileTooLarge.
        if (fileSize == 0 || fileSize > SIZE_MAX) {
            return fileBytesOf(readAll(file.get(), fileSize, path, SIZE_MAX)); // nothing to map
        }
        const auto size = static_cast<std::size_t>(fileSize);
        // Private and read-only: the mapped bytes are never written back to the file.
        int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
        flags |= MAP_POPULATE; // one call instead of a fault per page
#endif
        void* const address = ::mmap(nullptr, size, PROT_READ, flags, file.get(), 0);
        if (address == MAP_FAILED) {
            // If mapping fails, the file is read into memory instead, so callers see the same
            // bytes either way.
            return fileBytesOf(readAll(file.get(), fileSize, path, SIZE_MAX));
        }
        return std::make_shared<TmappedFile>(address, size);
    }

    void writeNewFile(const std::filesystem::path& path, std::string_view bytes) override {
        // O_EXCL makes the open fail when anything exists at path, so no existing file is ever
        // written into.
        TfileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.get() < 0) {
            throw EfileError(describe("Cannot create file", path, errno), path);
        }
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t count =
                ::write(file.get(), bytes.data() + written, bytes.size() - written);
            if (count < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw EfileError(describe("Cannot write file", path, errno), path);
            }
            written += static_cast<std::size_t>(count);
        }
        // The bytes reach the disk before close, so a later rename of this file does not publish
        // an empty or partial one.
        if (::fsync(file.get()) != 0) {
            throw EfileError(describe("Cannot flush file", path, errno), path);
        }
        if (file.release() != 0) {
            throw EfileError(describe("Cannot close file", path, errno), path);
        }
    }

    void replaceFile(const std::filesystem::path& source,
                     const std::filesystem::path& target) override {
        struct stat status {};
        // Only an existing regular target (links followed) is checked and gives its permission
        // bits (07777, file type dropped) to the source, so the replaced file keeps its mode. A
        // failing chmod is ignored.
        if (::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
            if (isReadOnly(target, status)) {
                throw EfileError(describe("Cannot replace file", target, EACCES), target);
            }
            ::chmod(source.c_str(), status.st_mode & 07777);
        }
        // rename swaps the target in one step: readers see either the old file or the new one,
        // never a mix.
        if (::rename(source.c_str(), target.c_str()) != 0) {
            throw EfileError(describe("Cannot replace file", target, errno), target);
        }
        syncDirectoryOf(target);
    }

    void renameFile(const std::filesystem::path& source,
                    const std::filesystem::path& target) override {
        struct stat status {};
        // Only a regular file at the source, not a link, is refused when read-only.
        if (::lstat(source.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
            isReadOnly(source, status)) {
            throw EfileError(describe("Cannot rename file", source, EACCES), source);
        }
        // A hard link fails when target exists, so nothing is overwritten.
        if (::link(source.c_str(), target.c_str()) != 0) {
            throw EfileError(describe("Cannot rename file to", target, errno), target);
        }
        // If the old name cannot be removed, the new link is removed again, so the file is left
        // under its source name alone.
        if (::unlink(source.c_str()) != 0) {
            const int error = errno;
            ::unlink(target.c_str());
            throw EfileError(describe("Cannot rename file", source, error), source);
        }
        syncDirectoryOf(target);
    }

    bool removeFile(const std::filesystem::path& path) noexcept override {
        return ::unlink(path.c_str()) == 0;
    }

    std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder) override {
        // An empty folder means the current folder. A folder that cannot be opened yields an empty
        // list.
        const std::filesystem::path where = folder.empty() ? "." : folder;
        std::vector<std::filesystem::path> names;
        DIR* directory = ::opendir(where.c_str());
        if (!directory) {
            return names;
        }
        // "." and ".." are folders and so are skipped. fstatat looks up each name inside the open
        // folder, and AT_SYMLINK_NOFOLLOW leaves out links, even links to files. Names come in
        // readdir's order.
        while (const dirent* entry = ::readdir(directory)) {
            struct stat status {};
            if (::fstatat(::dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(status.st_mode)) {
                names.emplace_back(entry->d_name);
            }
        }
        ::closedir(directory);
        return names;
    }

    std::filesystem::path resolveLinks(const std::filesystem::path& path) override {
        // Each relative destination is taken from the link's own folder: with dir/second ->
        // "first" and dir/first -> "real/file.txt", the loop yields dir/first, then
        // dir/real/file.txt, and stops there because that is no link.
        std::filesystem::path resolved = path;
        // As many links as the kernel follows before it gives up (ELOOP).
        for (int links = 0; links < 40; ++links) {
            struct stat status {};
            if (::lstat(resolved.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
                return resolved;
            }
            std::error_code error;
            const auto destination = std::filesystem::read_symlink(resolved, error);
            if (error) {
                return resolved;
            }
            resolved =
                destination.is_absolute() ? destination : resolved.parent_path() / destination;
        }
        // After 40 links the last path is returned as it is, even when it is still a link.
        return resolved;
    }

    std::filesystem::path localAppDataDirectory() override {
        return platformLocalAppDataDirectory();
    }

    std::unique_ptr<TfileLock> tryLockFile(const std::filesystem::path& path) override {
        for (;;) {
            // O_NOFOLLOW fails on a link at path, and O_CREAT creates the lock file when it is
            // missing.
            TfileDescriptor file(::open(path.c_str(),
                                        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                                        0600));
            if (file.get() < 0) {
                throw EfileError(describe("Cannot open lock file", path, errno), path);
            }
            struct stat opened {};
            // The descriptor closes when file goes out of scope while the error is thrown.
            if (::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) {
                throw notARegularFile(path);
            }
            // LOCK_NB makes flock fail at once instead of waiting. A null result means another
            // holder has the lock.
            if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
                if (errno == EWOULDBLOCK || errno == EINTR) {
                    return nullptr;
                }
                throw EfileError(describe("Cannot lock file", path, errno), path);
            }
            // Still the file at path, not one its last holder removed?
            struct stat current {};
            // A holder that released the lock unlinked this file first. If so, the path is gone or
            // names a new file, and the next pass closes this descriptor at the end of scope and
            // opens the path again.
            if (::lstat(path.c_str(), &current) == 0 && current.st_dev == opened.st_dev &&
                current.st_ino == opened.st_ino) {
                return std::make_unique<TposixFileLock>(file.releaseOwnership(), path);
            }
        }
    }
};

} // namespace

// One instance, constructed on the first call and shared by every caller.
TfileSystem& platformFileSystem() {
    static TposixFileSystem fileSystem;
    return fileSystem;
}

std::u16string platformPathSeparator() {
    return u"/";
}

std::uint32_t currentProcessId() {
    return static_cast<std::uint32_t>(::getpid());
}

bool processIsRunning(std::uint32_t processId) {
    // 0 and -1 would address groups of processes.
    if (processId == 0 || processId > static_cast<std::uint32_t>(INT_MAX)) {
        return false;
    }
    // Signal 0 only checks the process exists. EPERM means it exists but belongs to someone we may
    // not signal.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

} // namespace tolvirak
