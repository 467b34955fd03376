// Without a system registry, the registry is a file; its place is looked up
// at each call, so that a test or a host may move it.
#include "platform/registry/registryU.h"

namespace tolvirak {

namespace {

// Forwards every operation to a TfileRegistry made anew for each call from registryFilePlace(), so
// a change to the variables that choose the file takes effect at the next call; nothing of the
// file is kept between calls.
class TplaceRegistry final : public Tregistry {
public:
    bool keyExists(TregistryRoot root, std::u16string_view path) override {
        return file().keyExists(root, path);
    }
    void createKey(TregistryRoot root, std::u16string_view path) override {
        file().createKey(root, path);
    }
    void setValue(TregistryRoot root, std::u16string_view path, std::u16string_view name,
                  const TregistryValue& value) override {
        file().setValue(root, path, name, value);
    }
    std::optional<TregistryValue> readValue(TregistryRoot root, std::u16string_view path,
                                            std::u16string_view name) override {
        return file().readValue(root, path, name);
    }
    void deleteValue(TregistryRoot root, std::u16string_view path,
                     std::u16string_view name) override {
        file().deleteValue(root, path, name);
    }
    void deleteTree(TregistryRoot root, std::u16string_view path) override {
        file().deleteTree(root, path);
    }
    std::vector<std::u16string> subKeys(TregistryRoot root, std::u16string_view path) override {
        return file().subKeys(root, path);
    }
    std::vector<std::u16string> valueNames(TregistryRoot root, std::u16string_view path) override {
        return file().valueNames(root, path);
    }

private:
    // registryFilePlace may throw EregistryError here, before any file is touched, when no place
    // can be found.
    static TfileRegistry file() { return TfileRegistry(platformFileSystem(), registryFilePlace()); }
};

} // namespace

Tregistry& platformRegistry() {
    // One instance for the process, made on first use; it holds no state of its own.
    static TplaceRegistry registry;
    return registry;
}

} // namespace tolvirak
