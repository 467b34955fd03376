#pragma once
// The framework's COM side: the class factory that the library hands out,
// the COM object through which a host connects the add-in, and the entries
// that registering the library writes. A host obtains the object through
// DllGetClassObject(classId, IID_IClassFactory) and CreateInstance(nullptr,
// IID_IadxHostConnection).

#include "addinFramework/addinFrameworkU.h"
#include "platform/com/comU.h"
#include "platform/registry/registryU.h"

#ifdef _WIN32
#include "addinFramework/windows/adxTypeLibraryU.h"
#endif

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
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
    // Shows an error box of the module (its AddInName, the text) to the
    // user. Null: error boxes are only recorded.
    std::function<void(const TadxCOMAddInModule& module, const std::u16string& text)> showErrorBox;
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
// releases the object). On Windows it also answers IDispatch and the
// class's default interface, from the type library that its factory names.
#ifdef _WIN32
using TadxAddinObject = TcomObject<IadxHostConnection, IDispatch>;
#else
using TadxAddinObject = TcomObject<IadxHostConnection>;
#endif
class TadxAddin : public TadxAddinObject {
public:
    explicit TadxAddin(const TadxFactory& factory);
    ~TadxAddin() override;

    HRESULT STDMETHODCALLTYPE OnConnection(std::shared_ptr<TWordApplication> application,
                                           const TadxHostServices& services) override;
    HRESULT STDMETHODCALLTYPE OnDisconnection() override;
    bool STDMETHODCALLTYPE keyDown(const TadxKeyDownEventArgs& args) override;
    TadxCOMAddInModule* STDMETHODCALLTYPE module() override;

#ifdef _WIN32
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID riid, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;
#endif

    // Why the last OnConnection failed; empty after success.
    const std::string& connectionFailure() const {
        return failure;
    }

protected:
    void* findInterface(REFIID riid) override;
    const TadxFactory& classFactory() const {
        return factory;
    }

private:
#ifdef _WIN32
    // The default interface's type information, loaded when first asked
    // for; null when the factory names no type library or it lacks the interface.
    const TadxDualTypeInfo& typeInfo();
    std::optional<TadxDualTypeInfo> loadedTypeInfo;
#endif
    const TadxFactory& factory;
    std::unique_ptr<TcurrentEventLoop> loop;
    std::unique_ptr<TadxAddinConnection> connection;
    std::string failure;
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
    // The dual interface that the object answers besides IDispatch, as the
    // library's own type library describes it (Windows only).
    IID defaultInterface;
};

// {00020424-0000-0000-C000-000000000046}: COM's marshaller of the
// interfaces that a type library describes.
inline constexpr CLSID CLSID_typeLibraryMarshaller{
    0x00020424, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// What registering a type library writes: the library, and each of its
// interfaces that the type library marshaller serves (dual or OLE automation).
struct TadxTypeLibrary {
    struct Tinterface {
        IID id;
        std::u16string name;
    };
    GUID id;
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::uint32_t locale = 0;
    std::u16string helpString;
    std::uint32_t flags = 0;
    std::vector<Tinterface> interfaces;
};

// The keys of a type library as the system's registration writes them:
// TypeLib\{LIBID}\<major>.<minor> (hex) with the help string, its subkeys
// <locale>\win32 or win64 (the library file, by this build's bitness), FLAGS
// (decimal) and HELPDIR (the library's folder), and Interface\{IID} for each interface
// with the marshaller and the type library. Throws EregistryError.
void registerTypeLibrary(Tregistry& registry, const TadxTypeLibrary& typeLibrary,
                         const std::filesystem::path& library);
// Removes that version of the type library (the LIBID's key too when no
// other version is left) and the interfaces that name it; missing ones are
// no error.
void unregisterTypeLibrary(Tregistry& registry, const TadxTypeLibrary& typeLibrary);

// The class factory of one COM class of the library. It lives as long as
// the library is loaded; references to it do not count as live objects.
class TadxFactory final : public TcomObject<IClassFactory> {
public:
    using TobjectMaker = std::function<TadxAddin*(const TadxFactory& factory)>;

    TadxFactory(TadxClassIdentity identity, TobjectMaker makeObject, TadxModuleMaker makeModule,
                TadxInstancing instancing = TadxInstancing::multiInstance,
                TadxThreadingModel threadingModel = TadxThreadingModel::apartment);

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

    const TadxClassIdentity& identity() const { return classIdentity; }
    TadxInstancing instancing() const { return instancingKind; }
    // "Apartment", "Free" or "Both".
    std::u16string threadingModelName() const;
    // A new module of the add-in; throws what the maker throws.
    std::unique_ptr<TadxCOMAddInModule> makeModule(const TadxHostServices& services) const;
    // Where the library's own type library lies, asked when an object first
    // needs it (the library file, whose resource TYPELIB 1 it is). Without
    // it the objects answer no IDispatch.
    void setTypeLibraryFile(std::function<std::filesystem::path()> where) {
        typeLibraryPlace = std::move(where);
    }
    std::filesystem::path typeLibraryFile() const {
        return typeLibraryPlace ? typeLibraryPlace() : std::filesystem::path();
    }

    // Writes the class's entries and Office's add-in key for each of the
    // module's SupportedApps (the module is made and its OnCreate runs as
    // when Word connects it, with an event loop of its own current, whose
    // timers never fire; an error box it shows meanwhile is only recorded).
    // Throws EregistryError
    // or what making the module throws; the caller takes back what was written.
    void registerClass(Tregistry& registry, const std::filesystem::path& library) const;
    // Removes the add-in keys and the class's entries; missing ones are no error.
    void unregisterClass(Tregistry& registry) const;
    // The error boxes shown while the module was made for the last
    // registration.
    const std::vector<std::u16string>& registrationErrorBoxes() const { return errorBoxes; }

private:
    void* findInterface(REFIID riid) override;

    struct TregisteringModule;
    // The module made as while registering: its error boxes are recorded only.
    std::unique_ptr<TregisteringModule> registeringModule() const;

    TadxClassIdentity classIdentity;
    TobjectMaker makeObject;
    TadxModuleMaker moduleMaker;
    TadxInstancing instancingKind;
    TadxThreadingModel threadingModel;
    std::function<std::filesystem::path()> typeLibraryPlace;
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
    // DllRegisterServer: the type library when given, then every factory's
    // entries; or, with nothing of them left behind, the HRESULT of what
    // failed (hresultFromCaughtException: E_OUTOFMEMORY or E_FAIL).
    HRESULT registerServer(Tregistry& registry, const std::filesystem::path& library,
                           const TadxTypeLibrary* typeLibrary = nullptr);
    // DllUnregisterServer: SELFREG_E_CLASS when an entry cannot be removed
    // (or the module that names them cannot be made), E_OUTOFMEMORY out of
    // memory.
    HRESULT unregisterServer(Tregistry& registry, const TadxTypeLibrary* typeLibrary = nullptr);
    // Why the last registration or unregistration failed; empty after success.
    const std::string& lastError() const { return failure; }

private:
    std::vector<std::unique_ptr<TadxFactory>> factories;
    std::string failure;
};

} // namespace tolvirak
