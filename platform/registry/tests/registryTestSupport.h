#pragma once
// For tests of what writes the registry: a place of the test's own for the
// platform's registry, a registry whose writes fail on demand, and the
// whole content of a root as a table.

#include "platform/registry/registryU.h"

#include <algorithm>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace tolvirak::testing {

// While it lives, platformRegistry() reads and writes a registry of this
// test alone: on Windows the roots HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE
// of this process are redirected (RegOverridePredefKey) to fresh keys
// below HKEY_CURRENT_USER\Software\Tolvirak tests, removed afterwards;
// elsewhere TOLVIRAK_REGISTRY_FILE names a file in a fresh folder.
// HKEY_CURRENT_USER itself is not redirected unless the test asks for it.
class TtestRegistryPlace {
public:
    TtestRegistryPlace();
    ~TtestRegistryPlace();
    TtestRegistryPlace(const TtestRegistryPlace&) = delete;
    TtestRegistryPlace& operator=(const TtestRegistryPlace&) = delete;

    // From now on HKEY_CURRENT_USER of this process is a fresh key too (on
    // Windows; elsewhere it is in the test's file already). Not to be
    // combined with makeMachineWritesFail.
    void redirectCurrentUser();

    // From now on every write below HKEY_LOCAL_MACHINE fails; elsewhere,
    // where the registry is one file, every write at all.
    void makeMachineWritesFail();

private:
    struct Tstate;
    std::unique_ptr<Tstate> state;
};

// One value of the registry: its key's path below the root, its name, its value.
using TregistryEntry = std::tuple<std::u16string, std::u16string, TregistryValue>;

// Every value below path (the whole root when empty), keys in the order of
// a depth-first walk, values sorted by name; a key without values gives
// an entry with the name "(key)" and the value "".
inline std::vector<TregistryEntry> registryEntries(Tregistry& registry, TregistryRoot root,
                                                   const std::u16string& path = {}) {
    std::vector<TregistryEntry> entries;
    auto names = registry.valueNames(root, path);
    std::sort(names.begin(), names.end());
    if (names.empty() && !path.empty()) entries.emplace_back(path, u"(key)", u"");
    for (const auto& name : names) {
        entries.emplace_back(path, name, *registry.readValue(root, path, name));
    }
    auto keys = registry.subKeys(root, path);
    std::sort(keys.begin(), keys.end());
    for (const auto& key : keys) {
        auto below = registryEntries(registry, root, path.empty() ? key : path + u"\\" + key);
        entries.insert(entries.end(), below.begin(), below.end());
    }
    return entries;
}

// Passes every call to another registry; the write with the number
// failingWrite (from 1; 0: none) throws EregistryError instead. Removals
// never fail.
class TfailingRegistry final : public Tregistry {
public:
    explicit TfailingRegistry(Tregistry& inner, int failingWrite = 0)
        : inner(inner), failingWrite(failingWrite) {}

    int writes = 0;

    bool keyExists(TregistryRoot root, std::u16string_view path) override {
        return inner.keyExists(root, path);
    }
    void createKey(TregistryRoot root, std::u16string_view path) override {
        write();
        inner.createKey(root, path);
    }
    void setValue(TregistryRoot root, std::u16string_view path, std::u16string_view name,
                  const TregistryValue& value) override {
        write();
        inner.setValue(root, path, name, value);
    }
    std::optional<TregistryValue> readValue(TregistryRoot root, std::u16string_view path,
                                            std::u16string_view name) override {
        return inner.readValue(root, path, name);
    }
    void deleteValue(TregistryRoot root, std::u16string_view path,
                     std::u16string_view name) override {
        inner.deleteValue(root, path, name);
    }
    void deleteTree(TregistryRoot root, std::u16string_view path) override {
        inner.deleteTree(root, path);
    }
    std::vector<std::u16string> subKeys(TregistryRoot root, std::u16string_view path) override {
        return inner.subKeys(root, path);
    }
    std::vector<std::u16string> valueNames(TregistryRoot root, std::u16string_view path) override {
        return inner.valueNames(root, path);
    }

private:
    void write() {
        ++writes;
        if (writes == failingWrite) {
            throw EregistryError("Cannot write the registry: write " + std::to_string(writes) +
                                 " refused");
        }
    }

    Tregistry& inner;
    int failingWrite;
};

} // namespace tolvirak::testing
