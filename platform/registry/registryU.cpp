/*
 * Keeps a case-insensitive registry in memory and moves it to and from a line-based UTF-8 text, on
 * which the file registry and the transaction build. TmemoryRegistry maps each key's folded full
 * path, root name first, to its written spelling and values; fullPath checks and builds every
 * path, and addKey registers every ancestor too. TfileRegistry parses the whole file for each call
 * and, for a change, applies it to that model and saves it back whole. TregistryTransaction
 * records an undo entry before each write it passes on, and rollback replays them newest first.
 */
#include "platform/registry/registryU.h"

#include "platform/text/textU.h"

#include <algorithm>
#include <cstdlib>

namespace tolvirak {

namespace {

// The first line of every nonempty registry text; parse rejects any other first line.
constexpr std::string_view fileHeader = "Tolvirak registry 1";

// Only ASCII letters fold, unit for unit, so the result keeps the written length and "KÄ" becomes
// "kÄ"; subKeys relies on the equal lengths.
std::u16string folded(std::u16string_view text) {
    std::u16string result(text);
    for (auto& unit : result) {
        if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + (u'a' - u'A'));
    }
    return result;
}

std::string utf8(std::u16string_view text) {
    return encodeUtf8(text);
}

// Tabs, line ends and percent signs in a field are written as %09, %0A, %0D
// and %25, so that paths keep their backslashes and the file reads plainly.
std::string escaped(std::u16string_view text) {
    std::string result;
    // Escaping after encoding works because these four ASCII bytes never occur inside a multi-byte
    // UTF-8 sequence.
    for (const char byte : utf8(text)) {
        switch (byte) {
        case '%': result += "%25"; break;
        case '\t': result += "%09"; break;
        case '\n': result += "%0A"; break;
        case '\r': result += "%0D"; break;
        default: result += byte;
        }
    }
    return result;
}

// A percent not followed by one of the four codes, including one cut off at the field's end
// ("%2"), makes the field malformed.
std::optional<std::u16string> unescaped(std::string_view field) {
    std::string bytes;
    for (std::size_t index = 0; index < field.size(); ++index) {
        if (field[index] != '%') {
            bytes += field[index];
            continue;
        }
        const auto code = field.substr(index + 1, 2);
        if (code == "25")
            bytes += '%';
        else if (code == "09")
            bytes += '\t';
        else if (code == "0A")
            bytes += '\n';
        else if (code == "0D")
            bytes += '\r';
        else
            return std::nullopt;
        index += 2;
    }
    return decodeUtf8(bytes);
}

// Always gives at least one field: empty text yields one empty field and "a\\\\b" yields "a", "",
// "b", so empty names reach the callers that reject them.
template <class Tchar>
std::vector<std::basic_string_view<Tchar>> splitAt(std::basic_string_view<Tchar> text,
                                                   Tchar separator) {
    std::vector<std::basic_string_view<Tchar>> fields;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        fields.push_back(text.substr(start, end == text.npos ? end : end - start));
        if (end == text.npos) return fields;
        start = end + 1;
    }
}

// Unsigned decimal digits only, at most ten so the 64-bit sum cannot overflow; "4294967296" passes
// the length check but fails the range check, and "007" reads as 7.
std::optional<std::uint32_t> dwordOf(std::string_view digits) {
    if (digits.empty() || digits.size() > 10) return std::nullopt;
    std::uint64_t value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(digit - '0');
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

} // namespace

std::u16string registryRootName(TregistryRoot root) {
    switch (root) {
    case TregistryRoot::currentUser: return u"HKEY_CURRENT_USER";
    case TregistryRoot::localMachine: return u"HKEY_LOCAL_MACHINE";
    case TregistryRoot::classesRoot: return u"HKEY_CLASSES_ROOT";
    }
    // Reached only for a value outside the three enumerators.
    throw EregistryError("Unknown registry root");
}

// One leading backslash is dropped, so "\\Software" and "Software" name the same key, and an empty
// path names the root. A trailing or doubled backslash gives an empty name and throws. Example:
// currentUser with "Software\\Foo" gives "HKEY_CURRENT_USER\\Software\\Foo" and
// "hkey_current_user\\software\\foo".
std::pair<std::u16string, std::u16string> TmemoryRegistry::fullPath(TregistryRoot root,
                                                                    std::u16string_view path) {
    std::u16string written = registryRootName(root);
    if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
    if (!path.empty()) {
        for (const auto name : splitAt(path, u'\\')) {
            const bool control =
                std::any_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x20; });
            if (name.empty() || control) {
                throw EregistryError("The registry key \"" + utf8(written) + "\\" + utf8(path) +
                                     "\" has an empty or malformed name");
            }
            written += u'\\';
            written += name;
        }
    }
    return {written, folded(written)};
}

// Registers each prefix ending before a backslash, then the whole path: "HKEY_CURRENT_USER\\A\\B"
// adds three entries, the root among them. try_emplace leaves an existing entry alone, so a key
// keeps its first spelling and its values.
void TmemoryRegistry::addKey(const std::u16string& path) {
    for (std::size_t end = path.find(u'\\');; end = path.find(u'\\', end + 1)) {
        const auto prefix = path.substr(0, end);
        keys.try_emplace(folded(prefix), Tkey{prefix, {}});
        if (end == std::u16string::npos) return;
    }
}

bool TmemoryRegistry::keyExists(TregistryRoot root, std::u16string_view path) {
    const auto [written, key] = fullPath(root, path);
    // A root exists even in an empty registry, as its written path then equals its name.
    return keys.count(key) != 0 || written == registryRootName(root);
}

void TmemoryRegistry::createKey(TregistryRoot root, std::u16string_view path) {
    addKey(fullPath(root, path).first);
}

void TmemoryRegistry::setValue(TregistryRoot root, std::u16string_view path,
                               std::u16string_view name, const TregistryValue& value) {
    const auto [written, key] = fullPath(root, path);
    // addKey ensures the key is present, so at() finds it; insert_or_assign also replaces the
    // stored spelling of the value's name.
    addKey(written);
    keys.at(key).values.insert_or_assign(folded(name), std::pair{std::u16string(name), value});
}

std::optional<TregistryValue>
TmemoryRegistry::readValue(TregistryRoot root, std::u16string_view path, std::u16string_view name) {
    const auto found = keys.find(fullPath(root, path).second);
    if (found == keys.end()) return std::nullopt;
    const auto value = found->second.values.find(folded(name));
    if (value == found->second.values.end()) return std::nullopt;
    return value->second.second;
}

void TmemoryRegistry::deleteValue(TregistryRoot root, std::u16string_view path,
                                  std::u16string_view name) {
    const auto found = keys.find(fullPath(root, path).second);
    if (found != keys.end()) found->second.values.erase(folded(name));
}

void TmemoryRegistry::deleteTree(TregistryRoot root, std::u16string_view path) {
    const auto key = fullPath(root, path).second;
    // The trailing backslash keeps "hkey_current_user\\foo" from removing
    // "hkey_current_user\\foobar". Deleting a root removes its entry, yet keyExists still reports
    // it.
    const auto below = key + u'\\';
    std::erase_if(keys, [&](const auto& entry) {
        return entry.first == key || entry.first.starts_with(below);
    });
}

std::vector<std::u16string> TmemoryRegistry::subKeys(TregistryRoot root, std::u16string_view path) {
    const auto below = fullPath(root, path).second + u'\\';
    std::vector<std::u16string> names;
    for (const auto& [key, entry] : keys) {
        // A direct child has no further backslash after the prefix. Its name is cut from the
        // written path at the folded prefix's length, which folding keeps equal; names come in
        // folded order.
        if (key.starts_with(below) && key.find(u'\\', below.size()) == std::u16string::npos) {
            names.push_back(entry.path.substr(below.size()));
        }
    }
    return names;
}

std::vector<std::u16string> TmemoryRegistry::valueNames(TregistryRoot root,
                                                        std::u16string_view path) {
    std::vector<std::u16string> names;
    const auto found = keys.find(fullPath(root, path).second);
    if (found != keys.end()) {
        for (const auto& [key, value] : found->second.values)
            names.push_back(value.first);
    }
    return names;
}

std::string TmemoryRegistry::serialize() const {
    std::string text(fileHeader);
    text += '\n';
    // A prefix sorts before longer keys, so a key is written before those below it; the root
    // entries that addKey made become key lines too.
    for (const auto& [folded, key] : keys) {
        text += "key\t" + escaped(key.path) + '\n';
        for (const auto& [foldedName, value] : key.values) {
            if (const auto* string = std::get_if<std::u16string>(&value.second)) {
                text += "sz\t" + escaped(value.first) + '\t' + escaped(*string) + '\n';
            } else {
                text += "dword\t" + escaped(value.first) + '\t' +
                        std::to_string(std::get<std::uint32_t>(value.second)) + '\n';
            }
        }
    }
    return text;
}

TmemoryRegistry TmemoryRegistry::parse(std::string_view text, const std::string& source) {
    TmemoryRegistry registry;
    // An empty text is an empty registry with no header; any other text must start with it.
    if (text.empty()) return registry;
    auto lines = splitAt(text, '\n');
    // A final line end leaves one empty field, which is dropped; any other empty line is rejected
    // as unknown.
    if (lines.back().empty()) lines.pop_back();
    Tkey* current = nullptr;
    for (std::size_t number = 0; number < lines.size(); ++number) {
        auto damaged = [&](const std::string& what) {
            return EregistryError("The registry file \"" + source + "\" is damaged at line " +
                                  std::to_string(number + 1) + ": " + what);
        };
        const auto line = lines[number];
        if (number == 0) {
            if (line != fileHeader)
                throw damaged("it does not start with \"" + std::string(fileHeader) + "\"");
            continue;
        }
        const auto fields = splitAt(line, '\t');
        // Tabs inside fields are escaped, so the field count is exact; a known kind with the wrong
        // count falls through to an unknown line.
        if (fields[0] == "key" && fields.size() == 2) {
            const auto path = unescaped(fields[1]);
            if (!path) throw damaged("a malformed key name");
            const auto rootEnd = path->find(u'\\');
            const auto rootName = path->substr(0, rootEnd);
            std::optional<TregistryRoot> root;
            for (const auto candidate : {TregistryRoot::currentUser, TregistryRoot::localMachine,
                                         TregistryRoot::classesRoot}) {
                // The root name must match exactly, in upper case.
                if (rootName == registryRootName(candidate)) root = candidate;
            }
            if (!root) throw damaged("a key outside the known roots");
            const auto below = rootEnd == std::u16string::npos
                                   ? std::u16string_view()
                                   : std::u16string_view(*path).substr(rootEnd + 1);
            std::u16string written;
            try {
                // fullPath would quietly drop a leading backslash, so lines such as
                // "HKEY_CURRENT_USER\\" or "HKEY_CURRENT_USER\\\\A" are rejected here first.
                if (rootEnd != std::u16string::npos && (below.empty() || below[0] == u'\\')) {
                    throw EregistryError("empty name");
                }
                written = fullPath(*root, below).first;
            } catch (const EregistryError&) {
                throw damaged("a key with an empty name");
            }
            registry.addKey(written);
            // Map insertions move no elements, so this pointer stays valid as later keys are
            // added; values attach to the latest key line.
            current = &registry.keys.at(folded(written));
        } else if ((fields[0] == "sz" || fields[0] == "dword") && fields.size() == 3) {
            if (current == nullptr) throw damaged("a value before the first key");
            const auto name = unescaped(fields[1]);
            if (!name) throw damaged("a malformed value name");
            TregistryValue value;
            if (fields[0] == "sz") {
                const auto string = unescaped(fields[2]);
                if (!string) throw damaged("a malformed string value");
                value = *string;
            } else {
                const auto number = dwordOf(fields[2]);
                if (!number) throw damaged("a DWORD that is no number from 0 to 4294967295");
                value = *number;
            }
            // A repeated value name within a key keeps the later line's value.
            current->values.insert_or_assign(folded(*name), std::pair{*name, value});
        } else {
            throw damaged("an unknown line");
        }
    }
    return registry;
}

TfileRegistry::TfileRegistry(TfileSystem& fileSystem, std::filesystem::path file)
    : fileSystem(fileSystem), file(std::move(file)) {}

// A missing file is an empty registry; read failures become EregistryError, and a damaged text
// throws from parse.
TmemoryRegistry TfileRegistry::load() {
    if (!fileSystem.fileExists(file)) return {};
    std::string text;
    try {
        text = fileSystem.readFile(file, registryFileSizeLimit);
    } catch (const EfileError& error) {
        throw EregistryError(std::string("Cannot read the registry: ") + error.what());
    }
    return TmemoryRegistry::parse(text, displayPath(file));
}

void TfileRegistry::save(const TmemoryRegistry& registry) {
    try {
        const auto folder = file.parent_path();
        // Walks the folder's parts from the top, making each missing one in turn.
        if (!folder.empty() && !fileSystem.directoryExists(folder)) {
            std::filesystem::path partial;
            for (const auto& part : folder) {
                partial /= part;
                if (!fileSystem.directoryExists(partial)) fileSystem.createDirectory(partial);
            }
        }
        saveFileSafely(fileSystem, file, registry.serialize());
    } catch (const EfileError& error) {
        throw EregistryError(std::string("Cannot write the registry: ") + error.what());
    }
}

// Nothing is saved when load or apply throws, so a damaged file or a malformed path leaves the
// file as it was.
template <class Tchange> void TfileRegistry::change(Tchange&& apply) {
    auto registry = load();
    apply(registry);
    save(registry);
}

// Each read parses the whole file again.
bool TfileRegistry::keyExists(TregistryRoot root, std::u16string_view path) {
    return load().keyExists(root, path);
}

void TfileRegistry::createKey(TregistryRoot root, std::u16string_view path) {
    change([&](TmemoryRegistry& registry) { registry.createKey(root, path); });
}

void TfileRegistry::setValue(TregistryRoot root, std::u16string_view path, std::u16string_view name,
                             const TregistryValue& value) {
    change([&](TmemoryRegistry& registry) { registry.setValue(root, path, name, value); });
}

std::optional<TregistryValue> TfileRegistry::readValue(TregistryRoot root, std::u16string_view path,
                                                       std::u16string_view name) {
    return load().readValue(root, path, name);
}

void TfileRegistry::deleteValue(TregistryRoot root, std::u16string_view path,
                                std::u16string_view name) {
    change([&](TmemoryRegistry& registry) { registry.deleteValue(root, path, name); });
}

void TfileRegistry::deleteTree(TregistryRoot root, std::u16string_view path) {
    change([&](TmemoryRegistry& registry) { registry.deleteTree(root, path); });
}

std::vector<std::u16string> TfileRegistry::subKeys(TregistryRoot root, std::u16string_view path) {
    return load().subKeys(root, path);
}

std::vector<std::u16string> TfileRegistry::valueNames(TregistryRoot root,
                                                      std::u16string_view path) {
    return load().valueNames(root, path);
}

TregistryTransaction::~TregistryTransaction() {
    try {
        // std::exception is caught so that no exception leaves the destructor.
        rollback();
    } catch (const std::exception&) {
        // What could be taken back is; a destructor cannot report the rest.
    }
}

void TregistryTransaction::noteKeyMade(TregistryRoot root, std::u16string_view path) {
    if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
    // Records only the first missing prefix: with "A" present, making "A\\B\\C" records "A\\B",
    // whose tree removal takes back "A\\B\\C" too. When all exist nothing is recorded; an empty
    // path stops at once, as the root exists.
    for (std::size_t end = path.find(u'\\');; end = path.find(u'\\', end + 1)) {
        const auto prefix = path.substr(0, end);
        if (!inner.keyExists(root, prefix)) {
            undo.push_back(Tchange{root, std::u16string(prefix), true, {}, {}});
            return;
        }
        if (end == std::u16string_view::npos) return;
    }
}

void TregistryTransaction::noteValue(TregistryRoot root, std::u16string_view path,
                                     std::u16string_view name) {
    // A missing key will be made by setValue, so the key is recorded instead; removing it takes
    // the value with it.
    if (!inner.keyExists(root, path)) {
        noteKeyMade(root, path);
        return;
    }
    undo.push_back(Tchange{root, std::u16string(path), false, std::u16string(name),
                           inner.readValue(root, path, name)});
}

void TregistryTransaction::createKey(TregistryRoot root, std::u16string_view path) {
    noteKeyMade(root, path);
    inner.createKey(root, path);
}

void TregistryTransaction::setValue(TregistryRoot root, std::u16string_view path,
                                    std::u16string_view name, const TregistryValue& value) {
    noteValue(root, path, name);
    inner.setValue(root, path, name, value);
}

void TregistryTransaction::deleteValue(TregistryRoot root, std::u16string_view path,
                                       std::u16string_view name) {
    // With no key there is no value to restore, so nothing is recorded.
    if (inner.keyExists(root, path)) noteValue(root, path, name);
    inner.deleteValue(root, path, name);
}

void TregistryTransaction::deleteTree(TregistryRoot, std::u16string_view) {
    // Throws before touching the inner registry, so nothing changes.
    throw EregistryError("A registry transaction cannot take back the removal of a tree");
}

void TregistryTransaction::rollback() {
    std::optional<EregistryError> firstFailure;
    while (!undo.empty()) {
        // Popped before the attempt, so a failed entry is not retried. With a value set twice, the
        // newer entry restores the first value, then the older restores the original.
        const auto change = std::move(undo.back());
        undo.pop_back();
        try {
            if (change.keyMade) {
                inner.deleteTree(change.root, change.path);
            } else if (change.previous) {
                inner.setValue(change.root, change.path, change.name, *change.previous);
            } else {
                inner.deleteValue(change.root, change.path, change.name);
            }
        } catch (const EregistryError& error) {
            if (!firstFailure) firstFailure = error;
        }
    }
    // Every entry has been tried; only the first failure is reported.
    if (firstFailure) throw *firstFailure;
}

std::filesystem::path registryFilePlace() {
    if (const char* file = std::getenv("TOLVIRAK_REGISTRY_FILE"); file && *file) {
        return std::filesystem::path(file);
    }
    // XDG_CONFIG_HOME counts only as an absolute path; an empty TOLVIRAK_REGISTRY_FILE or HOME is
    // treated like a missing one.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
        return std::filesystem::path(config) / "tolvirak" / "registry.txt";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".config" / "tolvirak" / "registry.txt";
    }
    throw EregistryError("No place for the registry file: neither TOLVIRAK_REGISTRY_FILE nor "
                         "HOME is set");
}

} // namespace tolvirak
