#pragma once
// File access behind a small interface: one implementation per platform, and
// decorators in tests that fail on demand.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvirak {

// A failed file operation; the message names the path.
class EfileError : public std::runtime_error {
public:
    EfileError(const std::string& message, std::filesystem::path path);
    const std::filesystem::path& path() const noexcept { return failedPath; }

private:
    std::filesystem::path failedPath;
};

// The path as UTF-8, for messages.
std::string displayPath(const std::filesystem::path& path);

// The error of a file that holds more than sizeLimit bytes, and that of one
// that is no regular file.
EfileError fileTooLarge(const std::filesystem::path& path, std::uint64_t sizeLimit);
EfileError notARegularFile(const std::filesystem::path& path);

// The bytes of a file, unchanged while this object lives: a mapping of the
// file, or a copy in memory.
class TfileBytes {
public:
    virtual ~TfileBytes() = default;
    virtual std::string_view bytes() const noexcept = 0;
};

// Bytes held in memory.
std::shared_ptr<const TfileBytes> fileBytesOf(std::string bytes);

// An exclusive lock that one process holds through a lock file; released,
// and its file removed, when the object goes. The system ends it when the
// process ends, so a process that was killed holds nothing.
class TfileLock {
public:
    virtual ~TfileLock() = default;
};

class TfileSystem {
public:
    // What readFile reads at most unless told otherwise.
    static constexpr std::uint64_t defaultReadSizeLimit = std::uint64_t{1} << 30;

    virtual ~TfileSystem() = default;

    virtual bool fileExists(const std::filesystem::path& path) = 0;
    virtual bool directoryExists(const std::filesystem::path& path) = 0;
    // True when the folder holds an entry of that name of any kind: a file,
    // a folder, a link (also one that leads nowhere), a pipe.
    virtual bool entryExists(const std::filesystem::path& path) = 0;
    // Creates one folder level; false when it cannot (a missing parent included).
    virtual bool createDirectory(const std::filesystem::path& path) = 0;
    // The whole content of a regular file; throws EfileError when it cannot
    // be opened or read, when it is no regular file (a folder, a pipe, a
    // device: opening one never waits) or when it holds more than sizeLimit
    // bytes.
    virtual std::string readFile(const std::filesystem::path& path,
                                 std::uint64_t sizeLimit = defaultReadSizeLimit) = 0;
    // The whole content of a file, read while other processes may read the
    // file but not write it (Windows: shared for reading only; POSIX has no
    // such lock, so an ordinary read). Throws EfileError as readFile does.
    virtual std::string readFileDenyingWrites(const std::filesystem::path& path,
                                              std::uint64_t sizeLimit = defaultReadSizeLimit) = 0;
    // The content of a regular file that nothing changes in place while the
    // result lives (a file cut short under a mapping breaks it): the platform
    // maps it into memory instead of copying it. Throws EfileError as
    // readFile does, with no size limit but the address space. This default,
    // which decorators inherit, returns readFile's bytes.
    virtual std::shared_ptr<const TfileBytes> mapFile(const std::filesystem::path& path);
    // Creates a file that must not exist yet, writes the bytes and makes them
    // durable (flushed to the device) before returning; throws EfileError. A
    // failure may leave a partial file behind, which the caller removes.
    virtual void writeNewFile(const std::filesystem::path& path, std::string_view bytes) = 0;
    // Puts source in the place of target in one step, replacing target when it
    // exists; throws EfileError, also when target exists but is read-only. The
    // new file keeps the permissions of the one it replaces.
    virtual void replaceFile(const std::filesystem::path& source,
                             const std::filesystem::path& target) = 0;
    // Renames a file to a name that must not exist yet; throws EfileError,
    // also when source is read-only (a read-only file is never moved).
    virtual void renameFile(const std::filesystem::path& source,
                            const std::filesystem::path& target) = 0;
    // Removes a file; false when it could not be removed.
    virtual bool removeFile(const std::filesystem::path& path) noexcept = 0;
    // Makes a new folder inside parent that only the current user can reach
    // (POSIX: mode 0700; Windows: an access list of the user alone), named
    // prefix and random characters, and returns its path. It never opens a
    // folder that exists already; throws EfileError.
    virtual std::filesystem::path createPrivateDirectory(const std::filesystem::path& parent,
                                                         std::u16string_view prefix) = 0;
    // Removes a folder and everything in it; symbolic links and other
    // reparse points inside are removed, never followed. False when something
    // stayed.
    virtual bool removeDirectoryTree(const std::filesystem::path& path) noexcept = 0;
    // The names of the files directly inside folder; none when it cannot be read.
    virtual std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder) = 0;
    // The file that writing to path changes: path with its symbolic links
    // followed (a link to a missing file gives the missing file's path).
    virtual std::filesystem::path resolveLinks(const std::filesystem::path& path) = 0;
    // The user's local (non-roaming) application-data folder without a
    // trailing separator, or the empty path when the platform cannot say.
    virtual std::filesystem::path localAppDataDirectory() = 0;
    // Takes the lock of the lock file at path (made when missing) unless
    // another process holds it, and returns it; null when another holds it.
    // Never waits. Throws EfileError when the file cannot be made or opened,
    // or is no regular file.
    virtual std::unique_ptr<TfileLock> tryLockFile(const std::filesystem::path& path) = 0;
};

// Forwards every call to another file system; decorators override what they
// change. mapFile is not forwarded but reads through readFile, so that a
// decorator that changes reading changes mapping too; one that leaves reading
// alone may forward it.
class TforwardingFileSystem : public TfileSystem {
public:
    explicit TforwardingFileSystem(TfileSystem& inner) : inner(inner) {}

    bool fileExists(const std::filesystem::path& path) override { return inner.fileExists(path); }
    bool directoryExists(const std::filesystem::path& path) override {
        return inner.directoryExists(path);
    }
    bool entryExists(const std::filesystem::path& path) override {
        return inner.entryExists(path);
    }
    bool createDirectory(const std::filesystem::path& path) override {
        return inner.createDirectory(path);
    }
    std::string readFile(const std::filesystem::path& path,
                         std::uint64_t sizeLimit = defaultReadSizeLimit) override {
        return inner.readFile(path, sizeLimit);
    }
    std::string readFileDenyingWrites(const std::filesystem::path& path,
                                      std::uint64_t sizeLimit = defaultReadSizeLimit) override {
        return inner.readFileDenyingWrites(path, sizeLimit);
    }
    void writeNewFile(const std::filesystem::path& path, std::string_view bytes) override {
        inner.writeNewFile(path, bytes);
    }
    void replaceFile(const std::filesystem::path& source,
                     const std::filesystem::path& target) override {
        inner.replaceFile(source, target);
    }
    void renameFile(const std::filesystem::path& source,
                    const std::filesystem::path& target) override {
        inner.renameFile(source, target);
    }
    bool removeFile(const std::filesystem::path& path) noexcept override {
        return inner.removeFile(path);
    }
    std::filesystem::path createPrivateDirectory(const std::filesystem::path& parent,
                                                 std::u16string_view prefix) override {
        return inner.createPrivateDirectory(parent, prefix);
    }
    bool removeDirectoryTree(const std::filesystem::path& path) noexcept override {
        return inner.removeDirectoryTree(path);
    }
    std::vector<std::filesystem::path> listFiles(const std::filesystem::path& folder) override {
        return inner.listFiles(folder);
    }
    std::filesystem::path resolveLinks(const std::filesystem::path& path) override {
        return inner.resolveLinks(path);
    }
    std::filesystem::path localAppDataDirectory() override { return inner.localAppDataDirectory(); }
    std::unique_ptr<TfileLock> tryLockFile(const std::filesystem::path& path) override {
        return inner.tryLockFile(path);
    }

protected:
    TfileSystem& inner;
};

// The file system of the platform this build runs on; lives for the program.
TfileSystem& platformFileSystem();

// What the platform file system's localAppDataDirectory answers.
std::filesystem::path platformLocalAppDataDirectory();

// The platform's path separator as text.
std::u16string platformPathSeparator();

// This process's identifier, and whether a process with the given one runs.
std::uint32_t currentProcessId();
bool processIsRunning(std::uint32_t processId);

// Replaces target with the bytes so that the old content stays whole until
// the new one is complete: writes a temporary file beside it, makes it
// durable and renames it over target. A target behind symbolic links is
// written where they lead, and the links stay. On failure the temporary
// file is removed, target is left as it was, and EfileError names target.
void saveFileSafely(TfileSystem& fileSystem, const std::filesystem::path& target,
                    std::string_view bytes);

// What the names of target's temporary files begin with, in UTF-8: target's
// name; or, for a name too long to take the ending of a temporary name
// within 255 bytes, its first bytes, "~" and eight hex digits of a hash of
// the whole name.
std::string temporaryStem(const std::filesystem::path& target);

// The name of the temporary file that saveFileSafely writes beside target:
// the stem, ".", the saving process's identifier, ".", eight hex digits,
// ".tmp"; never longer than 255 bytes of UTF-8.
std::filesystem::path temporaryNameBeside(const std::filesystem::path& target);

// The lock file that guards changes of target made by reading it, changing
// and saving it: the temporary stem and ".lock", beside target.
std::filesystem::path lockFileBeside(const std::filesystem::path& target);

// Takes the lock at path, waiting while another process holds it for at
// most wait; EfileError naming path when the wait runs out or the lock
// cannot be taken.
std::unique_ptr<TfileLock> lockFileWaiting(TfileSystem& fileSystem,
                                           const std::filesystem::path& path,
                                           std::chrono::milliseconds wait);

// Removes the lock file at path when no process holds it (a lock left by a
// process that was killed); never waits and throws nothing. True when one
// was removed.
bool removeStaleLockFile(TfileSystem& fileSystem, const std::filesystem::path& path) noexcept;

// Removes the temporary files of target that a save killed midway left
// behind: only names of exactly that pattern, and only those of this process
// or of a process that no longer runs. Returns how many were removed.
int removeStaleTemporaryFiles(TfileSystem& fileSystem, const std::filesystem::path& target);

} // namespace tolvirak
