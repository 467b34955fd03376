// The system's registry through the Win32 registry calls.
#include "platform/registry/registryU.h"
#include "platform/text/textU.h"
#include "platform/text/windows/wideTextU.h"

#include <cstring>
#include <windows.h>

namespace tolvirak {

namespace {

// Without a default in the switch, a value outside the three roots reaches the throw.
HKEY rootKey(TregistryRoot root) {
    switch (root) {
    case TregistryRoot::currentUser: return HKEY_CURRENT_USER;
    case TregistryRoot::localMachine: return HKEY_LOCAL_MACHINE;
    case TregistryRoot::classesRoot: return HKEY_CLASSES_ROOT;
    }
    throw EregistryError("Unknown registry root");
}

// One leading backslash is dropped, so "\Software" and "Software" name the same key.
std::wstring keyPath(std::u16string_view path) {
    if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
    return wideOf(path);
}

// For example, what "create" gives "Cannot create the registry key "<root>\<path>": error <code>".
EregistryError failure(const char* what, TregistryRoot root, std::u16string_view path, LONG code) {
    return EregistryError(std::string("Cannot ") + what + " the registry key \"" +
                          encodeUtf8(registryRootName(root)) + "\\" + encodeUtf8(path) +
                          "\": error " + std::to_string(code));
}

// Closes the handle when it goes out of scope; not copyable, so each handle is closed once.
class TopenKey {
public:
    TopenKey() = default;
    ~TopenKey() {
        if (key) RegCloseKey(key);
    }
    TopenKey(const TopenKey&) = delete;
    TopenKey& operator=(const TopenKey&) = delete;
    HKEY key = nullptr;
};

// Opens the key for reading; false when it is missing.
bool openForReading(TregistryRoot root, std::u16string_view path, TopenKey& opened) {
    // Any failure other than a missing key throws, naming the root, path and code.
    const LONG result =
        RegOpenKeyExW(rootKey(root), keyPath(path).c_str(), 0, KEY_READ, &opened.key);
    if (result == ERROR_SUCCESS) return true;
    // Cleared so the destructor never closes a handle the call did not give.
    opened.key = nullptr;
    if (result == ERROR_FILE_NOT_FOUND) return false;
    throw failure("open", root, path, result);
}

class TwindowsRegistry final : public Tregistry {
public:
    bool keyExists(TregistryRoot root, std::u16string_view path) override {
        TopenKey opened;
        return openForReading(root, path, opened);
    }

    // RegCreateKeyExW opens the key if it is there and makes it and any missing parents if not.
    void createKey(TregistryRoot root, std::u16string_view path) override {
        TopenKey created;
        create(root, path, created);
    }

    void setValue(TregistryRoot root, std::u16string_view path, std::u16string_view name,
                  const TregistryValue& value) override {
        TopenKey created;
        // The key is made first, so writing below a missing key creates it.
        create(root, path, created);
        LONG result;
        const auto valueName = wideOf(name);
        if (const auto* text = std::get_if<std::u16string>(&value)) {
            const auto data = wideOf(*text);
            // The size counts the closing null: "Apartment" has 9 characters, so (9 + 1) * 2 bytes
            // = 20.
            result = RegSetValueExW(created.key, valueName.c_str(), 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(data.c_str()),
                                    static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
        } else {
            // Every value that is not text is written as a DWORD.
            const DWORD number = std::get<std::uint32_t>(value);
            result = RegSetValueExW(created.key, valueName.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&number), sizeof number);
        }
        if (result != ERROR_SUCCESS) throw failure("write a value of", root, path, result);
    }

    std::optional<TregistryValue> readValue(TregistryRoot root, std::u16string_view path,
                                            std::u16string_view name) override {
        TopenKey opened;
        if (!openForReading(root, path, opened)) return std::nullopt;
        const auto valueName = wideOf(name);
        // The first query learns the size, the second reads; if the value grew in between,
        // ERROR_MORE_DATA starts again.
        for (;;) {
            DWORD type = 0;
            DWORD size = 0;
            LONG result =
                RegQueryValueExW(opened.key, valueName.c_str(), nullptr, &type, nullptr, &size);
            if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
            if (result != ERROR_SUCCESS) throw failure("read", root, path, result);
            std::string data(size, '\0');
            result = RegQueryValueExW(opened.key, valueName.c_str(), nullptr, &type,
                                      reinterpret_cast<BYTE*>(data.data()), &size);
            if (result == ERROR_MORE_DATA) continue; // it grew meanwhile
            if (result != ERROR_SUCCESS) throw failure("read", root, path, result);
            // Cut to the size the second query actually wrote.
            data.resize(size);
            // A DWORD of any size but four bytes falls through to the error below.
            if (type == REG_DWORD && size == sizeof(DWORD)) {
                DWORD number = 0;
                std::memcpy(&number, data.data(), sizeof number);
                return TregistryValue(static_cast<std::uint32_t>(number));
            }
            if (type == REG_SZ || type == REG_EXPAND_SZ) {
                // Stored text may end in one or more nulls or none; they are dropped, and an odd
                // last byte is lost by the division.
                std::size_t length = size / sizeof(wchar_t);
                const auto* text = reinterpret_cast<const wchar_t*>(data.data());
                while (length > 0 && text[length - 1] == L'\0')
                    --length;
                return TregistryValue(utf16OfWide(std::wstring_view(text, length)));
            }
            // Other types, such as binary or multi-string, are refused.
            throw EregistryError("The registry value \"" + encodeUtf8(name) + "\" of \"" +
                                 encodeUtf8(registryRootName(root)) + "\\" + encodeUtf8(path) +
                                 "\" is neither a string nor a DWORD");
        }
    }

    void deleteValue(TregistryRoot root, std::u16string_view path,
                     std::u16string_view name) override {
        HKEY key = nullptr;
        // Opened only to set values; a missing key means there is nothing to remove.
        LONG result = RegOpenKeyExW(rootKey(root), keyPath(path).c_str(), 0, KEY_SET_VALUE, &key);
        if (result == ERROR_FILE_NOT_FOUND) return;
        if (result != ERROR_SUCCESS) throw failure("open", root, path, result);
        result = RegDeleteValueW(key, wideOf(name).c_str());
        // Closed before the result is checked, so a throw does not leak the handle.
        RegCloseKey(key);
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
            throw failure("remove a value of", root, path, result);
        }
    }

    // A missing tree is no error, just like a missing value.
    void deleteTree(TregistryRoot root, std::u16string_view path) override {
        const LONG result = RegDeleteTreeW(rootKey(root), keyPath(path).c_str());
        if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND) {
            throw failure("remove", root, path, result);
        }
        // If the key itself is still there after its tree is removed, it is removed on its own.
        if (keyExists(root, path)) {
            const LONG removed = RegDeleteKeyW(rootKey(root), keyPath(path).c_str());
            if (removed != ERROR_SUCCESS) throw failure("remove", root, path, removed);
        }
    }

    std::vector<std::u16string> subKeys(TregistryRoot root, std::u16string_view path) override {
        // Key and value names share one walk; only the enumerating call differs.
        return names(root, path, [](HKEY key, DWORD index, wchar_t* name, DWORD* length) {
            return RegEnumKeyExW(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
        });
    }

    std::vector<std::u16string> valueNames(TregistryRoot root, std::u16string_view path) override {
        return names(root, path, [](HKEY key, DWORD index, wchar_t* name, DWORD* length) {
            return RegEnumValueW(key, index, name, length, nullptr, nullptr, nullptr, nullptr);
        });
    }

private:
    // Opened for reading and writing so callers may use the handle both ways.
    static void create(TregistryRoot root, std::u16string_view path, TopenKey& created) {
        const LONG result = RegCreateKeyExW(rootKey(root), keyPath(path).c_str(), 0, nullptr,
                                            REG_OPTION_NON_VOLATILE, KEY_WRITE | KEY_READ, nullptr,
                                            &created.key, nullptr);
        if (result != ERROR_SUCCESS) {
            created.key = nullptr;
            throw failure("create", root, path, result);
        }
    }

    template <class Tenumerate>
    static std::vector<std::u16string> names(TregistryRoot root, std::u16string_view path,
                                             Tenumerate enumerate) {
        std::vector<std::u16string> found;
        TopenKey opened;
        if (!openForReading(root, path, opened)) return found;
        // Key names are at most 255 characters, value names 16383.
        std::wstring name(16384, L'\0');
        for (DWORD index = 0;; ++index) {
            // Reset each time, because the call replaces it with the length of the name it found.
            DWORD length = static_cast<DWORD>(name.size());
            const LONG result = enumerate(opened.key, index, name.data(), &length);
            // The walk ends when the index passes the last item; any other error throws.
            if (result == ERROR_NO_MORE_ITEMS) return found;
            if (result != ERROR_SUCCESS) throw failure("list", root, path, result);
            found.push_back(utf16OfWide(std::wstring_view(name.data(), length)));
        }
    }
};

} // namespace

Tregistry& platformRegistry() {
    // One registry, made on the first call and shared by every caller.
    static TwindowsRegistry registry;
    return registry;
}

} // namespace tolvirak
