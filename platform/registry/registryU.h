#pragma once
// The registry: keys under HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE and
// HKEY_CLASSES_ROOT holding named values, each a string (REG_SZ) or a
// number (REG_DWORD). A key's path is its names joined by backslashes below
// the root ("CLSID\\{...}\\InprocServer32"); the empty value name is the
// key's default value. Names are compared without regard to ASCII case.

#include "platform/files/fileSystemU.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tolvirak {

enum class TregistryRoot { currentUser, localMachine, classesRoot };

// "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT".
std::u16string registryRootName(TregistryRoot root);

// A string (REG_SZ) or a DWORD.
using TregistryValue = std::variant<std::u16string, std::uint32_t>;

// A registry operation failed: a write was refused, a path is malformed, the
// file of the registry is damaged. The message names the key.
class EregistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Tregistry {
public:
    virtual ~Tregistry() = default;

    virtual bool keyExists(TregistryRoot root, std::u16string_view path) = 0;
    // Creates the key with every missing key above it; an existing key stays.
    virtual void createKey(TregistryRoot root, std::u16string_view path) = 0;
    // Sets a value, creating the key when it is missing.
    virtual void setValue(TregistryRoot root, std::u16string_view path, std::u16string_view name,
                          const TregistryValue& value) = 0;
    // The value, or nothing when the key or the value is missing.
    virtual std::optional<TregistryValue> readValue(TregistryRoot root, std::u16string_view path,
                                                    std::u16string_view name) = 0;
    // Removes a value; a missing one is no error.
    virtual void deleteValue(TregistryRoot root, std::u16string_view path,
                             std::u16string_view name) = 0;
    // Removes the key with everything below it; a missing key is no error.
    virtual void deleteTree(TregistryRoot root, std::u16string_view path) = 0;
    // The names of the keys directly below, and of the key's values; none
    // when the key is missing.
    virtual std::vector<std::u16string> subKeys(TregistryRoot root, std::u16string_view path) = 0;
    virtual std::vector<std::u16string> valueNames(TregistryRoot root,
                                                   std::u16string_view path) = 0;
};

// A registry held in memory: the model of the registry file, and a fake.
class TmemoryRegistry : public Tregistry {
public:
    bool keyExists(TregistryRoot root, std::u16string_view path) override;
    void createKey(TregistryRoot root, std::u16string_view path) override;
    void setValue(TregistryRoot root, std::u16string_view path, std::u16string_view name,
                  const TregistryValue& value) override;
    std::optional<TregistryValue> readValue(TregistryRoot root, std::u16string_view path,
                                            std::u16string_view name) override;
    void deleteValue(TregistryRoot root, std::u16string_view path,
                     std::u16string_view name) override;
    void deleteTree(TregistryRoot root, std::u16string_view path) override;
    std::vector<std::u16string> subKeys(TregistryRoot root, std::u16string_view path) override;
    std::vector<std::u16string> valueNames(TregistryRoot root, std::u16string_view path) override;

    // The whole registry as the registry file holds it (UTF-8 text).
    std::string serialize() const;
    // The registry of such a text; throws EregistryError naming source and
    // the line when the text is damaged.
    static TmemoryRegistry parse(std::string_view text, const std::string& source);

private:
    struct Tkey {
        std::u16string path; // as written, root name first
        std::map<std::u16string, std::pair<std::u16string, TregistryValue>> values;
    };
    // The key's full path (root name first) as written and as compared;
    // throws EregistryError for an empty name or a name with a control character.
    static std::pair<std::u16string, std::u16string> fullPath(TregistryRoot root,
                                                              std::u16string_view path);
    void addKey(const std::u16string& path);

    std::map<std::u16string, Tkey> keys; // by folded full path
};

// The registry kept in one UTF-8 file: each call reads it, and a change is
// saved whole with saveFileSafely, so the file is never half written. A
// missing or empty file is an empty registry; a damaged one makes every call
// throw EregistryError and is left as it is.
class TfileRegistry final : public Tregistry {
public:
    // A larger registry file counts as damaged.
    static constexpr std::uint64_t registryFileSizeLimit = std::uint64_t{64} << 20;

    TfileRegistry(TfileSystem& fileSystem, std::filesystem::path file);

    bool keyExists(TregistryRoot root, std::u16string_view path) override;
    void createKey(TregistryRoot root, std::u16string_view path) override;
    void setValue(TregistryRoot root, std::u16string_view path, std::u16string_view name,
                  const TregistryValue& value) override;
    std::optional<TregistryValue> readValue(TregistryRoot root, std::u16string_view path,
                                            std::u16string_view name) override;
    void deleteValue(TregistryRoot root, std::u16string_view path,
                     std::u16string_view name) override;
    void deleteTree(TregistryRoot root, std::u16string_view path) override;
    std::vector<std::u16string> subKeys(TregistryRoot root, std::u16string_view path) override;
    std::vector<std::u16string> valueNames(TregistryRoot root, std::u16string_view path) override;

private:
    TmemoryRegistry load();
    void save(const TmemoryRegistry& registry);
    template <class Tchange> void change(Tchange&& apply);

    TfileSystem& fileSystem;
    std::filesystem::path file;
};

// Writes through another registry and remembers what it changed, so that
// an unfinished set of changes can be taken back whole: the keys it made
// are removed, values it replaced get their old value, values it added go.
class TregistryTransaction final : public Tregistry {
public:
    explicit TregistryTransaction(Tregistry& inner) : inner(inner) {}
    // Takes back what was not committed; a failure to do so is dropped.
    ~TregistryTransaction() override;
    TregistryTransaction(const TregistryTransaction&) = delete;
    TregistryTransaction& operator=(const TregistryTransaction&) = delete;

    // Keeps the changes made so far.
    void commit() { undo.clear(); }
    // Takes back the changes made since the last commit, newest first;
    // throws EregistryError when the registry refuses (what it could take
    // back is taken back).
    void rollback();

    bool keyExists(TregistryRoot root, std::u16string_view path) override {
        return inner.keyExists(root, path);
    }
    void createKey(TregistryRoot root, std::u16string_view path) override;
    void setValue(TregistryRoot root, std::u16string_view path, std::u16string_view name,
                  const TregistryValue& value) override;
    std::optional<TregistryValue> readValue(TregistryRoot root, std::u16string_view path,
                                            std::u16string_view name) override {
        return inner.readValue(root, path, name);
    }
    void deleteValue(TregistryRoot root, std::u16string_view path,
                     std::u16string_view name) override;
    void deleteTree(TregistryRoot root, std::u16string_view path) override;
    std::vector<std::u16string> subKeys(TregistryRoot root, std::u16string_view path) override {
        return inner.subKeys(root, path);
    }
    std::vector<std::u16string> valueNames(TregistryRoot root, std::u16string_view path) override {
        return inner.valueNames(root, path);
    }

private:
    struct Tchange {
        TregistryRoot root;
        std::u16string path;
        bool keyMade; // else a value changed
        std::u16string name;
        std::optional<TregistryValue> previous;
    };
    // Notes the first key of path that is missing, which making path makes.
    void noteKeyMade(TregistryRoot root, std::u16string_view path);
    // Notes a value's old state, unless this transaction made its key.
    void noteValue(TregistryRoot root, std::u16string_view path, std::u16string_view name);

    Tregistry& inner;
    std::vector<Tchange> undo;
};

// Where the registry file of the platform without a registry lies: the file
// that TOLVIRAK_REGISTRY_FILE names, else registry.txt in the folder
// "tolvirak" of the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config). Throws EregistryError when neither that variable nor HOME is set.
std::filesystem::path registryFilePlace();

// The platform's registry, for the whole process. Windows: the system's;
// elsewhere the registry file at registryFilePlace(), looked up anew at each
// call.
Tregistry& platformRegistry();

} // namespace tolvirak
