/*
 * Finds the add-in the way Word does and loads it from its library. TregisteredAddinLoader::load
 * walks the registry from Word's add-in key (LoadBehavior 3) to the program identifier's Clsid and
 * then to the class's InprocServer32 library file. Any gap throws a runtime_error naming the key
 * or file. TregisteredAddin then sets the run's environment variables, loads the library, gets its
 * class factory through DllGetClassObject and creates the add-in's IadxHostConnection. Its
 * destruction disconnects and releases the add-in before the variables are put back.
 */
#include "hosts/wordsim/host/registeredAddinU.h"

#include "addinFramework/adxComServerU.h"
#include "hosts/wordsim/host/closingToolkitU.h"
#include "platform/automation/standin/outlookSimU.h"
#include "platform/com/comU.h"
#include "platform/com/sharedLibraryU.h"
#include "platform/files/fileSystemU.h"
#include "platform/system/systemServicesU.h"
#include "platform/text/textU.h"

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tolvirak {
namespace {

using TgetClassObject = HRESULT STDMETHODCALLTYPE(REFCLSID, REFIID, void**);
using TcanUnloadNow = HRESULT STDMETHODCALLTYPE();

// Full key name for messages, e.g. the classes root with Tolvirak_for_office.tolvirak\Clsid gives
// HKEY_CLASSES_ROOT\Tolvirak_for_office.tolvirak\Clsid.
std::string keyName(TregistryRoot root, std::u16string_view path) {
    return encodeUtf8(registryRootName(root) + u"\\" + std::u16string(path));
}

// The key's default value when it is a string.
std::optional<std::u16string> defaultString(Tregistry& registry, TregistryRoot root,
                                            std::u16string_view path) {
    // The empty value name reads the default value; a missing value and one of another type, such
    // as a number, both give nullopt.
    const auto value = registry.readValue(root, path, u"");
    if (!value || !std::holds_alternative<std::u16string>(*value)) return std::nullopt;
    return std::get<std::u16string>(*value);
}

// Sets environment variables while it lives, then puts back what they held.
class TscopedVariables {
public:
    TscopedVariables() = default;
    TscopedVariables(const TscopedVariables&) = delete;
    TscopedVariables& operator=(const TscopedVariables&) = delete;
    ~TscopedVariables() {
        // Restoring newest first makes a name set twice end with its first saved value: setting X
        // twice records (X, original) then (X, first value), and undoing in reverse leaves X at
        // its original.
        for (auto entry = previous.rbegin(); entry != previous.rend(); ++entry) {
            if (entry->second) {
                ::setenv(entry->first.c_str(), entry->second->c_str(), 1);
            } else {
                ::unsetenv(entry->first.c_str());
            }
        }
    }

    void set(const std::string& name, const std::string& value) {
        // The held text is copied into previous before setenv, which may replace the string getenv
        // pointed to. An unset variable is recorded as nullopt so that it is unset again.
        const char* held = std::getenv(name.c_str());
        previous.emplace_back(name, held ? std::optional<std::string>(held) : std::nullopt);
        if (::setenv(name.c_str(), value.c_str(), 1) != 0) {
            throw std::runtime_error("cannot set the environment variable " + name);
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> previous;
};

// What load found in the registry: the class to create, the library file, and the server key's
// full name for messages.
struct TregisteredClass {
    CLSID classId;
    std::filesystem::path library;
    std::string serverKey;
};

class TregisteredAddin final : public TloadedAddin {
public:
    TregisteredAddin(const TaddinEnvironment& environment, const TregisteredClass& found)
        : toolkit(environment.dialogShown), eventLoop(environment.eventLoop) {
        // Set before the library is loaded so the library sees them from its first call. If a
        // later step throws, the already built variables member is destroyed and the environment
        // is put back.
        variables.set("XDG_DATA_HOME", absolutePath(environment.localAppData));
        variables.set("TMPDIR", absolutePath(environment.temporaryFolder));
        // A code page of zero or less leaves TOLVIRAK_ANSI_CODE_PAGE as it was.
        if (environment.ansiCodePage > 0) {
            variables.set("TOLVIRAK_ANSI_CODE_PAGE", std::to_string(environment.ansiCodePage));
        }

        const std::string libraryName = displayPath(found.library);
        const TsharedLibrary* library = nullptr;
        try {
            // A load failure is rethrown with the registry key that named the file, so the message
            // tells where the path came from.
            library = &keptLibrary(found.library);
        } catch (const ElibraryError& error) {
            throw std::runtime_error(std::string(error.what()) + " (named by " + found.serverKey +
                                     ")");
        }
        auto* getClassObject = library->function<TgetClassObject>("DllGetClassObject");
        canUnloadNow = library->function<TcanUnloadNow>("DllCanUnloadNow");

        const std::string className = encodeUtf8(guidToString(found.classId));
        void* object = nullptr;
        // The class object is requested as IClassFactory, then an instance of IadxHostConnection
        // is created from it. A success code that comes with a null pointer counts as a failure as
        // well.
        HRESULT result = getClassObject(found.classId, IID_IClassFactory, &object);
        if (FAILED(result) || object == nullptr) {
            throw std::runtime_error("DllGetClassObject of " + libraryName + " for the class " +
                                     className + " failed: " + hresultText(result));
        }
        auto* factory = static_cast<IClassFactory*>(object);
        object = nullptr;
        result = factory->CreateInstance(nullptr, IID_IadxHostConnection, &object);
        // The factory reference is dropped on both outcomes; only the created add-in is kept, and
        // the destructor releases it.
        factory->Release();
        if (FAILED(result) || object == nullptr) {
            throw std::runtime_error("the class factory of " + className + " in " + libraryName +
                                     " made no add-in: " + hresultText(result));
        }
        addin = static_cast<IadxHostConnection*>(object);
    }

    // The destructor body runs before any member is destroyed, so the toolkit, Outlook and word
    // that the add-in was given still exist while it disconnects and is released.
    ~TregisteredAddin() override {
        addin->OnDisconnection();
        addin->Release();
        // Nothing of the add-in may live on; the library stays loaded all
        // the same (see keptLibrary).
        canUnloadNow();
    }

    void connect(std::shared_ptr<TwordSim> connected) override {
        word = std::move(connected);
        // The services hold raw pointers to this object's toolkit and outlook and to the keyboard
        // layouts of word, which the member shared_ptr keeps alive. They stay valid only while
        // this object lives.
        const HRESULT result = addin->OnConnection(word, TadxHostServices{&word->keyboardLayouts(),
                                                                          &toolkit,
                                                                          &outlook,
                                                                          eventLoop,
                                                                          &platformSystemServices(),
                                                                          {}});
        if (FAILED(result)) {
            throw std::runtime_error("the add-in did not connect: OnConnection gave " +
                                     hresultText(result));
        }
    }
    void disconnect() override { addin->OnDisconnection(); }
    bool keyDown(const TadxKeyDownEventArgs& args) override { return addin->keyDown(args); }
    TadxCOMAddInModule* module() const override { return addin->module(); }

private:
    // Relative folders from the environment are resolved against the current directory at load
    // time, so the library gets full paths.
    static std::string absolutePath(const std::filesystem::path& folder) {
        return std::filesystem::absolute(folder).string();
    }

    // Put back last, after the add-in is gone.
    TscopedVariables variables;
    TclosingToolkit toolkit;
    // Mail goes to the stand-in Outlook.
    ToutlookSim outlook;
    TeventLoop* eventLoop;
    std::shared_ptr<TwordSim> word;
    TcanUnloadNow* canUnloadNow = nullptr;
    IadxHostConnection* addin = nullptr;
};

} // namespace

TregisteredAddinLoader::TregisteredAddinLoader(Tregistry& registry, std::u16string programId)
    : registry(registry), programId(std::move(programId)) {}

std::unique_ptr<TloadedAddin> TregisteredAddinLoader::load(const TaddinEnvironment& environment) {
    // Word's add-in key, for all users or for this one; Word loads the
    // add-in when it starts if LoadBehavior is 3.
    const auto addInKey = officeAddInKey(u"Word", programId);
    const TregistryRoot addInRoots[] = {TregistryRoot::localMachine, TregistryRoot::currentUser};
    std::vector<std::string> notLoaded;
    bool loadedAtStart = false;
    // The machine-wide key is checked before the user's, and the first key with LoadBehavior 3
    // ends the search. A key with another behaviour is recorded and the search goes on. So HKLM at
    // 2 with HKCU at 3 still loads, while HKLM at 2 with no HKCU key throws naming the HKLM key.
    for (const auto root : addInRoots) {
        if (!registry.keyExists(root, addInKey)) continue;
        const auto behaviour = registry.readValue(root, addInKey, u"LoadBehavior");
        // Only the number 3 counts; a string value or any other number makes the key one that is
        // not loaded.
        if (behaviour && std::holds_alternative<std::uint32_t>(*behaviour) &&
            std::get<std::uint32_t>(*behaviour) == 3) {
            loadedAtStart = true;
            break;
        }
        notLoaded.push_back(keyName(root, addInKey));
    }
    if (!loadedAtStart) {
        if (!notLoaded.empty()) {
            throw std::runtime_error("the add-in " + notLoaded.front() +
                                     " is not loaded when Word starts: its LoadBehavior is not 3");
        }
        throw std::runtime_error(
            "no add-in " + encodeUtf8(programId) + " is registered for Word: neither " +
            keyName(TregistryRoot::localMachine, addInKey) + " nor " +
            keyName(TregistryRoot::currentUser, addInKey) + " exists (register the library first)");
    }

    const auto classes = TregistryRoot::classesRoot;
    const auto classKey = programId + u"\\Clsid";
    const auto classText = defaultString(registry, classes, classKey);
    if (!classText) {
        throw std::runtime_error("the class of the add-in is not registered: " +
                                 keyName(classes, classKey) + " has no default value");
    }
    const auto classId = guidFromString(*classText);
    if (!classId) {
        throw std::runtime_error(keyName(classes, classKey) + " holds \"" + encodeUtf8(*classText) +
                                 "\", which is no class identifier");
    }
    // The key is rebuilt from the parsed GUID, so the Clsid text must parse as a class identifier
    // and the key uses guidToString's spelling.
    const auto serverKey = u"CLSID\\" + guidToString(*classId) + u"\\InprocServer32";
    const auto libraryText = defaultString(registry, classes, serverKey);
    if (!libraryText || libraryText->empty()) {
        throw std::runtime_error("the class " + encodeUtf8(*classText) + " names no library: " +
                                 keyName(classes, serverKey) + " has no default value");
    }
    const std::filesystem::path library(*libraryText);
    // Checked here so that a missing file gives a message naming the registry key, not only the
    // loader's own error.
    if (!platformFileSystem().fileExists(library)) {
        throw std::runtime_error("the library " + displayPath(library) + " that " +
                                 keyName(classes, serverKey) + " names does not exist");
    }
    return std::make_unique<TregisteredAddin>(
        environment, TregisteredClass{*classId, library, keyName(classes, serverKey)});
}

} // namespace tolvirak
