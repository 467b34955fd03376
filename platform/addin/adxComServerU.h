#pragma once
// The framework's COM side: the class factory that the library hands out,
// the COM object through which a host connects the add-in, and the entries
// that registering the library writes. A host obtains the object through
// DllGetClassObject(classId, IID_IClassFactory) and CreateInstance(nullptr,
// IID_IadxHostConnection).

#include "addinFrameworkU.h"
#include "comU.h"
#include "registryU.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tolvirak {

class Tautomation;
class TcurrentEventLoop;
class TeventLoop;
class TkeyboardLayoutService;
class TsystemServices;

// What a host gives the add-in besides Word; each must outlive what the
// add-in makes with it (the controller may outlive the connection).
struct TadxHostServices {
    // Null: the platform's own.
    TkeyboardLayoutService* keyboardLayouts = nullptr;
    TformToolkit* toolkit = nullptr;
    Tautomation* automation = nullptr;
    // The loop of Word's thread, made current in the library while
    // connected, so that the add-in's timers and posted messages run on it
    // (the library has its own notion of the current loop). Null: whatever
    // loop is current in the library already.
    TeventLoop* eventLoop = nullptr;
    // The font table that Word lists its font names from, so that a font
    // file the add-in adds shows among them (on Windows the system's table
    // is shared anyway). Only its addFontResource and fontFamilies are used.
    // Null: the platform's own.
    TsystemServices* fonts = nullptr;
};

// {8DFD5954-1F74-4774-A06C-B48C024135D2}
inline constexpr IID IID_IadxHostConnection{
    0x8DFD5954, 0x1F74, 0x4774, {0xA0, 0x6C, 0xB4, 0x8C, 0x02, 0x41, 0x35, 0xD2}};

// How a host connects the add-in: no exception crosses it.
struct IadxHostConnection : IUnknown {
    // Makes the module (its OnCreate runs before WordApp is set) and
    // connects Word. E_UNEXPECTED while connected, E_FAIL when the module
    // cannot be made.
    virtual HRESULT STDMETHODCALLTYPE OnConnection(std::shared_ptr<TWordApplication> application,
                                                   const TadxHostServices& services) = 0;
    // Frees the module with what it owns; S_FALSE when not connected.
    virtual HRESULT STDMETHODCALLTYPE OnDisconnection() = 0;
    // A key press before Word handles it; true when the key goes on to Word.
    virtual bool STDMETHODCALLTYPE keyDown(const TadxKeyDownEventArgs& args) = 0;
    // The module while connected, else null; it belongs to the add-in.
    virtual TadxCOMAddInModule* STDMETHODCALLTYPE module() = 0;

protected:
    ~IadxHostConnection() = default;
};

using TadxModuleMaker =
    std::function<std::unique_ptr<TadxCOMAddInModule>(const TadxHostServices& services)>;

class TadxFactory;

// The COM class of an add-in: the object Word talks to. It makes the
// module when the host connects and frees it when the host disconnects (or
// releases the object).
class TadxAddin : public IadxHostConnection, public TcomObject {
public:
    explicit TadxAddin(const TadxFactory& factory);
    ~TadxAddin() override;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        return queryInterface(riid, object);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return addReference(); }
    ULONG STDMETHODCALLTYPE Release() override { return releaseReference(); }

    HRESULT STDMETHODCALLTYPE OnConnection(std::shared_ptr<TWordApplication> application,
                                           const TadxHostServices& services) override;
    HRESULT STDMETHODCALLTYPE OnDisconnection() override;
    bool STDMETHODCALLTYPE keyDown(const TadxKeyDownEventArgs& args) override;
    TadxCOMAddInModule* STDMETHODCALLTYPE module() override;

protected:
    void* findInterface(REFIID riid) override;

private:
    const TadxFactory& factory;
    std::unique_ptr<TcurrentEventLoop> loop;
    std::unique_ptr<TadxAddinConnection> connection;
};

enum class TadxInstancing { singleInstance, multiInstance };
enum class TadxThreadingModel { apartment, free, both };

// What names a COM class in the registry.
struct TadxClassIdentity {
    CLSID classId;
    std::u16string programId;   // "Library.Class"
    std::u16string description; // the class key's default value
    std::u16string version;     // "1.0"
    GUID typeLibrary;           // the LIBID
};

// The class factory of one COM class of the library. It lives as long as
// the library is loaded; references to it do not count as live objects.
class TadxFactory final : public IClassFactory {
public:
    using TobjectMaker = std::function<TadxAddin*(const TadxFactory& factory)>;

    TadxFactory(TadxClassIdentity identity, TobjectMaker makeObject, TadxModuleMaker makeModule,
                TadxInstancing instancing = TadxInstancing::multiInstance,
                TadxThreadingModel threadingModel = TadxThreadingModel::apartment);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

    const TadxClassIdentity& identity() const { return classIdentity; }
    TadxInstancing instancing() const { return instancingKind; }
    // "Apartment", "Free" or "Both".
    std::u16string threadingModelName() const;
    // A new module of the add-in; throws what the maker throws.
    std::unique_ptr<TadxCOMAddInModule> makeModule(const TadxHostServices& services) const;

    // Writes the class's entries and Office's add-in key for each of the
    // module's SupportedApps (the module is made and its OnCreate runs; an
    // error box it shows meanwhile is only recorded). Throws EregistryError
    // or what making the module throws; the caller takes back what was written.
    void registerClass(Tregistry& registry, const std::filesystem::path& library) const;
    // Removes the add-in keys and the class's entries; missing ones are no error.
    void unregisterClass(Tregistry& registry) const;
    // The error boxes shown while the module was made for the last
    // registration.
    const std::vector<std::u16string>& registrationErrorBoxes() const { return errorBoxes; }

private:
    // The module made as while registering: its error boxes are recorded only.
    std::unique_ptr<TadxAddinConnection> registeringModule() const;

    TadxClassIdentity classIdentity;
    TobjectMaker makeObject;
    TadxModuleMaker moduleMaker;
    TadxInstancing instancingKind;
    TadxThreadingModel threadingModel;
    mutable std::vector<std::u16string> errorBoxes;
};

// The path of Office's add-in key of a program ("Word") for a program
// identifier, below the root that RegisterForAllUsers chooses.
std::u16string officeAddInKey(std::u16string_view application, std::u16string_view programId);

// The library's class factories, added once per load, and the work of the
// four exports.
class TadxComServer {
public:
    static TadxComServer& instance();

    TadxFactory& add(std::unique_ptr<TadxFactory> factory);
    TadxFactory* find(REFCLSID classId) const;

    // DllGetClassObject: CLASS_E_CLASSNOTAVAILABLE for a class of no factory.
    HRESULT getClassObject(REFCLSID classId, REFIID riid, void** object) const;
    // DllCanUnloadNow: S_OK while no object and no lock lives, else S_FALSE.
    HRESULT canUnloadNow() const;
    // DllRegisterServer: every factory's entries, or E_FAIL with nothing of
    // them left behind.
    HRESULT registerServer(Tregistry& registry, const std::filesystem::path& library);
    // DllUnregisterServer: SELFREG_E_CLASS when an entry cannot be removed.
    HRESULT unregisterServer(Tregistry& registry);
    // Why the last registration or unregistration failed; empty after success.
    const std::string& lastError() const { return failure; }

private:
    std::vector<std::unique_ptr<TadxFactory>> factories;
    std::string failure;
};

} // namespace tolvirak
