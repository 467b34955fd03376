/*
 * Implements the COM side of an add-in library. TadxComServer keeps the class factories and
 * answers the DLL exports by class id. A factory's CreateInstance asks its object maker for a
 * TadxAddin. The host's OnConnection then makes the current event loop, builds a
 * TadxAddinConnection whose module comes from the factory's module maker, and connects Word.
 * Registration builds a throwaway module on an event loop that never runs, only to read
 * SupportedApps, the names and LoadBehavior. It writes the class keys and Office's add-in keys
 * through a transaction that is rolled back on any failure.
 */
#include "addinFramework/adxComServerU.h"

#include "platform/events/eventLoopU.h"

namespace tolvirak {

namespace {

// The key names of Office's programs, in the order of their ohaXxx bits.
constexpr std::u16string_view officeApplications[] = {u"Word", u"Excel", u"Outlook", u"PowerPoint"};

// Bit i of SupportedApps selects officeApplications[i], and bits above the fourth are ignored; for
// example SupportedApps 5 (binary 0101) yields Word and Outlook.
std::vector<std::u16string_view> supportedApplications(const TadxCOMAddInModule& module) {
    std::vector<std::u16string_view> names;
    for (std::size_t bit = 0; bit < std::size(officeApplications); ++bit) {
        if ((module.SupportedApps() & (1u << bit)) != 0) names.push_back(officeApplications[bit]);
    }
    return names;
}

// Register and unregister both pick the root from a freshly made module, so the keys are found
// again only while RegisterForAllUsers answers the same.
TregistryRoot addInRoot(const TadxCOMAddInModule& module) {
    return module.RegisterForAllUsers() ? TregistryRoot::localMachine : TregistryRoot::currentUser;
}

} // namespace

TadxAddin::TadxAddin(const TadxFactory& factory) : factory(factory) {}

TadxAddin::~TadxAddin() {
    // Releasing the last reference while still connected frees the module before its loop; when
    // not connected this returns S_FALSE and does nothing.
    OnDisconnection();
}

// IUnknown and IadxHostConnection share one pointer. The IID_NULL check keeps a class without a
// default interface from matching a query for IID_NULL. Asking for IDispatch loads the type
// library on first use.
void* TadxAddin::findInterface(REFIID riid) {
    if (riid == IID_IUnknown || riid == IID_IadxHostConnection) {
        return static_cast<IadxHostConnection*>(this);
    }
#ifdef _WIN32
    // The default interface has no members of IDispatch's own.
    const bool dispatch =
        riid == IID_IDispatch || (riid == factory.identity().defaultInterface && riid != IID_NULL);
    if (dispatch && typeInfo().dispatch) return static_cast<IDispatch*>(this);
#endif
    return nullptr;
}

#ifdef _WIN32
const TadxDualTypeInfo& TadxAddin::typeInfo() {
    // The entry is emplaced before loading, so a missing or unreadable type library is remembered
    // as empty and not retried on every call.
    if (!loadedTypeInfo) {
        loadedTypeInfo.emplace();
        try {
            const auto file = factory.typeLibraryFile();
            if (!file.empty()) {
                *loadedTypeInfo =
                    TadxLoadedTypeLibrary(file).dualInterface(factory.identity().defaultInterface);
            }
        } catch (...) {
            // No type library: no IDispatch.
        }
    }
    return *loadedTypeInfo;
}

HRESULT TadxAddin::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) return E_POINTER;
    *count = typeInfo().dispatch ? 1 : 0;
    return S_OK;
}

HRESULT TadxAddin::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    // Only index 0 exists; the AddRef gives the caller its own reference, which it must release.
    if (index != 0 || !typeInfo().dispatch) return DISP_E_BADINDEX;
    *info = typeInfo().dispatch.get();
    (*info)->AddRef();
    return S_OK;
}

HRESULT TadxAddin::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    // IDispatch callers must pass IID_NULL here; any other value is refused before the type
    // information is touched.
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!typeInfo().functions) return E_UNEXPECTED;
    return DispGetIDsOfNames(typeInfo().functions.get(), names, count, ids);
}

HRESULT TadxAddin::Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* parameters,
                          VARIANT* result, EXCEPINFO* exception, UINT* argumentError) {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!typeInfo().functions) return E_UNEXPECTED;
    // DispInvoke dispatches through this IDispatch pointer as the functions type information
    // describes it, so the members listed there must match the object's interface layout.
    return DispInvoke(static_cast<IDispatch*>(this), typeInfo().functions.get(), member, flags,
                      parameters, result, exception, argumentError);
}
#endif

HRESULT TadxAddin::OnConnection(std::shared_ptr<TWordApplication> application,
                                const TadxHostServices& services) {
    // A second connection is refused without disturbing the first; only the failure text changes.
    if (connection) {
        failure = "the add-in is connected already";
        return E_UNEXPECTED;
    }
    failure.clear();
    try {
        // The host's loop becomes current before the module is made, so timers the module starts
        // while being created already run on Word's thread.
        if (services.eventLoop) loop = std::make_unique<TcurrentEventLoop>(*services.eventLoop);
        auto made = std::make_unique<TadxAddinConnection>([this, services] {
            auto module = factory.makeModule(services);
            if (module && services.showErrorBox) {
                // The handler passes the module itself to the host's callback; it is stored in
                // that module, so the pointer lives exactly as long as the handler.
                module->OnShowErrorBox = [shown = module.get(), show = services.showErrorBox](
                                             const std::u16string& text) { show(*shown, text); };
            }
            return module;
        });
        made->connect(std::move(application));
        // The connection is kept only after connect succeeds, so a throwing connect leaves the
        // add-in not connected and the next OnConnection may try again.
        connection = std::move(made);
        return S_OK;
    } catch (...) {
        failure = caughtMessage();
        // The half-built connection was already destroyed while leaving the try block, so the loop
        // is dropped after it, in the same order as OnDisconnection.
        loop.reset();
        return hresultFromCaughtException();
    }
}

HRESULT TadxAddin::OnDisconnection() {
    if (!connection) return S_FALSE;
    // The module's timers stop on the loop, so it goes first.
    connection.reset();
    loop.reset();
    return S_OK;
}

bool TadxAddin::keyDown(const TadxKeyDownEventArgs& args) {
    try {
        // Without a connection, or when the module throws, the key goes on to Word, so no
        // exception crosses the host interface.
        return connection ? connection->keyDown(args) : true;
    } catch (...) {
        return true;
    }
}

TadxCOMAddInModule* TadxAddin::module() {
    return connection ? connection->module() : nullptr;
}

TadxFactory::TadxFactory(TadxClassIdentity identity, TobjectMaker makeObject,
                         TadxModuleMaker makeModule, TadxInstancing instancing,
                         TadxThreadingModel threadingModel)
    : TcomObject(TcomLifetime::ownedByMaker), classIdentity(std::move(identity)),
      makeObject(std::move(makeObject)), moduleMaker(std::move(makeModule)),
      instancingKind(instancing), threadingModel(threadingModel) {}

void* TadxFactory::findInterface(REFIID riid) {
    return riid == IID_IUnknown || riid == IID_IClassFactory ? static_cast<IClassFactory*>(this)
                                                             : nullptr;
}

HRESULT TadxFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    // Aggregation is refused; an exception from the object maker becomes an HRESULT, and a null
    // object reads as out of memory.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    TadxAddin* made = nullptr;
    try {
        made = makeObject(*this);
    } catch (...) {
        return hresultFromCaughtException();
    }
    if (made == nullptr) return E_OUTOFMEMORY;
    // Held while asked, so that a refused interface frees it.
    made->AddRef();
    const HRESULT result = made->QueryInterface(riid, object);
    made->Release();
    return result;
}

HRESULT TadxFactory::LockServer(BOOL lock) {
    if (lock) {
        // The locks are counted on TcomServer, whose canUnload decides what canUnloadNow reports.
        TcomServer::instance().lock();
    } else {
        TcomServer::instance().unlock();
    }
    return S_OK;
}

std::u16string TadxFactory::threadingModelName() const {
    switch (threadingModel) {
    case TadxThreadingModel::apartment: return u"Apartment";
    case TadxThreadingModel::free: return u"Free";
    case TadxThreadingModel::both: return u"Both";
    }
    // Any value outside the three enumerators still writes Apartment.
    return u"Apartment";
}

std::unique_ptr<TadxCOMAddInModule>
TadxFactory::makeModule(const TadxHostServices& services) const {
    return moduleMaker(services);
}

// The module's timers and posted messages go to a loop that nobody runs:
// registering returns before any of them is due. The module goes first.
struct TadxFactory::TregisteringModule {
    TmanualEventLoop loop;
    // It is declared after loop because it refers to it, and it keeps loop current while this
    // struct lives.
    TcurrentEventLoop current{loop};
    std::unique_ptr<TadxAddinConnection> connection;
};

std::unique_ptr<TadxFactory::TregisteringModule> TadxFactory::registeringModule() const {
    // Cleared first, so registrationErrorBoxes holds only the boxes of this registration.
    errorBoxes.clear();
    auto made = std::make_unique<TregisteringModule>();
    made->connection = std::make_unique<TadxAddinConnection>([this] {
        // Empty services: no host, no loop of Word, and no error box shown to anyone.
        auto module = makeModule(TadxHostServices{});
        // Registering runs unattended: nothing may wait for a user.
        module->OnShowErrorBox = [this](const std::u16string& text) { errorBoxes.push_back(text); };
        return module;
    });
    // Connected with no Word application, so only what the module does on creation runs.
    made->connection->connect(nullptr);
    return made;
}

std::u16string officeAddInKey(std::u16string_view application, std::u16string_view programId) {
    // For example, (u"Word", u"Lib.Class") gives Software\Microsoft\Office\Word\AddIns\Lib.Class.
    return u"Software\\Microsoft\\Office\\" + std::u16string(application) + u"\\AddIns\\" +
           std::u16string(programId);
}

void TadxFactory::registerClass(Tregistry& registry, const std::filesystem::path& library) const {
    // registering is held to the end so that the module reference below stays valid.
    const auto registering = registeringModule();
    const auto& module = *registering->connection->module();
    const auto classes = TregistryRoot::classesRoot;
    const auto classKey = u"CLSID\\" + guidToString(classIdentity.classId);
    const auto& programId = classIdentity.programId;

    // The CLSID key carries the server file, threading model, ProgID, version and LIBID, and the
    // ProgID key points back at the CLSID.
    registry.setValue(classes, classKey, u"", classIdentity.description);
    registry.setValue(classes, classKey + u"\\InprocServer32", u"", library.u16string());
    registry.setValue(classes, classKey + u"\\InprocServer32", u"ThreadingModel",
                      threadingModelName());
    registry.setValue(classes, classKey + u"\\ProgID", u"", programId);
    registry.setValue(classes, classKey + u"\\Version", u"", classIdentity.version);
    registry.setValue(classes, classKey + u"\\TypeLib", u"",
                      guidToString(classIdentity.typeLibrary));
    registry.setValue(classes, programId, u"", classIdentity.description);
    registry.setValue(classes, programId + u"\\Clsid", u"", guidToString(classIdentity.classId));

    for (const auto application : supportedApplications(module)) {
        const auto key = officeAddInKey(application, programId);
        const auto root = addInRoot(module);
        registry.setValue(root, key, u"FriendlyName", module.AddInName());
        registry.setValue(root, key, u"Description", module.Description());
        registry.setValue(root, key, u"LoadBehavior", module.LoadBehavior());
        // CommandLineSafe is written as a 32-bit zero.
        registry.setValue(root, key, u"CommandLineSafe", std::uint32_t{0});
    }
}

void TadxFactory::unregisterClass(Tregistry& registry) const {
    // The module is made again only to learn the supported applications and the root, so a
    // throwing module maker makes unregistration fail.
    const auto registering = registeringModule();
    const auto& module = *registering->connection->module();
    for (const auto application : supportedApplications(module)) {
        registry.deleteTree(addInRoot(module),
                            officeAddInKey(application, classIdentity.programId));
    }
    // The Office add-in keys go first, then the ProgID key, then the CLSID key.
    registry.deleteTree(TregistryRoot::classesRoot, classIdentity.programId);
    registry.deleteTree(TregistryRoot::classesRoot,
                        u"CLSID\\" + guidToString(classIdentity.classId));
}

namespace {

// Lower-case digits, no leading zeros.
std::u16string numberText(std::uint32_t number, std::uint32_t base) {
    constexpr char16_t digits[] = u"0123456789abcdef";
    std::u16string text;
    do {
        text.insert(text.begin(), digits[number % base]);
        number /= base;
    } while (number != 0);
    return text;
}

std::u16string hexText(std::uint32_t number) {
    return numberText(number, 16);
}

std::u16string typeLibraryKey(const TadxTypeLibrary& typeLibrary) {
    return u"TypeLib\\" + guidToString(typeLibrary.id);
}

std::u16string versionText(const TadxTypeLibrary& typeLibrary) {
    // For example, version 1.10 gives "1.a".
    return hexText(typeLibrary.majorVersion) + u"." + hexText(typeLibrary.minorVersion);
}

std::u16string interfaceKey(const TadxTypeLibrary::Tinterface& entry) {
    return u"Interface\\" + guidToString(entry.id);
}

} // namespace

void registerTypeLibrary(Tregistry& registry, const TadxTypeLibrary& typeLibrary,
                         const std::filesystem::path& library) {
    const auto classes = TregistryRoot::classesRoot;
    // For example, locale 0 on a 64-bit build puts the file under TypeLib\{LIBID}\1.0\0\win64.
    const auto versionKey = typeLibraryKey(typeLibrary) + u"\\" + versionText(typeLibrary);
    // The subkey follows this build's pointer size, so a 32-bit and a 64-bit build register
    // different keys.
    const std::u16string platform = sizeof(void*) == 8 ? u"win64" : u"win32";
    registry.setValue(classes, versionKey, u"", typeLibrary.helpString);
    registry.setValue(classes, versionKey + u"\\" + hexText(typeLibrary.locale) + u"\\" + platform,
                      u"", library.u16string());
    registry.setValue(classes, versionKey + u"\\FLAGS", u"", numberText(typeLibrary.flags, 10));
    registry.setValue(classes, versionKey + u"\\HELPDIR", u"", library.parent_path().u16string());

    // Each interface is served by the type library marshaller, named under both ProxyStubClsid and
    // ProxyStubClsid32.
    const auto marshaller = guidToString(CLSID_typeLibraryMarshaller);
    for (const auto& entry : typeLibrary.interfaces) {
        const auto key = interfaceKey(entry);
        registry.setValue(classes, key, u"", entry.name);
        registry.setValue(classes, key + u"\\ProxyStubClsid", u"", marshaller);
        registry.setValue(classes, key + u"\\ProxyStubClsid32", u"", marshaller);
        registry.setValue(classes, key + u"\\TypeLib", u"", guidToString(typeLibrary.id));
        registry.setValue(classes, key + u"\\TypeLib", u"Version", versionText(typeLibrary));
    }
}

void unregisterTypeLibrary(Tregistry& registry, const TadxTypeLibrary& typeLibrary) {
    const auto classes = TregistryRoot::classesRoot;
    const auto ownId = TregistryValue(guidToString(typeLibrary.id));
    for (const auto& entry : typeLibrary.interfaces) {
        // An interface that another type library registered since stays.
        const auto key = interfaceKey(entry);
        const auto named = registry.readValue(classes, key + u"\\TypeLib", u"");
        // An interface key with no TypeLib value is removed as well.
        if (!named || *named == ownId) registry.deleteTree(classes, key);
    }
    const auto libraryKey = typeLibraryKey(typeLibrary);
    registry.deleteTree(classes, libraryKey + u"\\" + versionText(typeLibrary));
    // The LIBID's key goes only when no other version's subkey remains below it.
    if (registry.keyExists(classes, libraryKey) && registry.subKeys(classes, libraryKey).empty()) {
        registry.deleteTree(classes, libraryKey);
    }
}

TadxComServer& TadxComServer::instance() {
    // The function-local static is made on the first call and shared by all the exports.
    static TadxComServer server;
    return server;
}

TadxFactory& TadxComServer::add(std::unique_ptr<TadxFactory> factory) {
    // The factory lives on the heap, so the returned reference survives the vector's growth. A
    // class id added twice resolves in find to the first factory.
    factories.push_back(std::move(factory));
    return *factories.back();
}

TadxFactory* TadxComServer::find(REFCLSID classId) const {
    for (const auto& factory : factories) {
        if (factory->identity().classId == classId) return factory.get();
    }
    return nullptr;
}

HRESULT TadxComServer::getClassObject(REFCLSID classId, REFIID riid, void** object) const {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    auto* factory = find(classId);
    if (factory == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
    // The factory answers only IUnknown and IClassFactory; other interfaces fail in
    // QueryInterface.
    return factory->QueryInterface(riid, object);
}

HRESULT TadxComServer::canUnloadNow() const {
    return TcomServer::instance().canUnload() ? S_OK : S_FALSE;
}

HRESULT TadxComServer::registerServer(Tregistry& registry, const std::filesystem::path& library,
                                      const TadxTypeLibrary* typeLibrary) {
    failure.clear();
    // All writes go through the transaction, so nothing reaches the registry unless every factory
    // succeeds.
    TregistryTransaction transaction(registry);
    HRESULT result = E_FAIL;
    try {
        // The type library is written before the classes, whose TypeLib values name it.
        if (typeLibrary) registerTypeLibrary(transaction, *typeLibrary, library);
        for (const auto& factory : factories)
            factory->registerClass(transaction, library);
        transaction.commit();
        return S_OK;
    } catch (...) {
        failure = caughtMessage();
        result = hresultFromCaughtException();
    }
    try {
        // Rollback runs outside the first catch so that its own failure is reported alongside the
        // first one instead of replacing it.
        transaction.rollback();
    } catch (...) {
        failure += "; taking back what was written failed too: " + caughtMessage();
    }
    return result;
}

HRESULT TadxComServer::unregisterServer(Tregistry& registry, const TadxTypeLibrary* typeLibrary) {
    failure.clear();
    // No transaction here: a failure leaves deleted whatever was removed before it, and the
    // factories go before the type library.
    try {
        for (const auto& factory : factories)
            factory->unregisterClass(registry);
        if (typeLibrary) unregisterTypeLibrary(registry, *typeLibrary);
        return S_OK;
    } catch (...) {
        failure = caughtMessage();
        // The classes' entries are what failed; out of memory tells itself.
        const HRESULT result = hresultFromCaughtException();
        return result == E_FAIL ? SELFREG_E_CLASS : result;
    }
}

} // namespace tolvirak
