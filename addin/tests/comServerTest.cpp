// The built library as a host meets it: loaded at run time, reached only
// through its four exports.
#include "addin/Tolvirak_for_office_TLB.h"
#include "addinFramework/adxComServerU.h"
#include "hosts/wordsim/addinHost.h"
#include "hosts/wordsim/wordSim.h"
#include "platform/com/sharedLibraryU.h"
#include "platform/events/eventLoopU.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/registry/tests/registryTestSupport.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "officeAddInInterfaces.h"
#endif

namespace tolvirak::testing {
namespace {

using TgetClassObject = HRESULT STDMETHODCALLTYPE(REFCLSID, REFIID, void**);
using TserverCall = HRESULT STDMETHODCALLTYPE();

// A class identity the library does not serve: DllGetClassObject must answer
// CLASS_E_CLASSNOTAVAILABLE for it, and it is also passed as an interface identity that both
// CreateInstance and QueryInterface refuse.
constexpr CLSID otherClass{
    0x6684C5EE, 0xF2E2, 0x4049, {0x85, 0x5E, 0x78, 0x75, 0x90, 0x67, 0xFF, 0x5E}};

// TOLVIRAK_LIBRARY_FILE comes from the build; the same path is loaded here, compared by
// std::filesystem::equivalent with every path that registering writes, and on Windows handed to
// LoadTypeLibEx, so all the checks concern one file.
const std::filesystem::path libraryFile{TOLVIRAK_LIBRARY_FILE};
// The key of the type library's file, by the bitness of this build.
const std::u16string platformKey = sizeof(void*) == 8 ? u"win64" : u"win32";

// Members initialize in declaration order: registryPlace first, then the library reference, then
// the four export pointers read from it, so library must stay declared before the pointers that
// use it.
class ComServer : public ::testing::Test {
protected:
    // Each test constructs its own; FailedWriteFailsAndLeavesNothing calls makeMachineWritesFail
    // on it before registering.
    TtestRegistryPlace registryPlace;
    // A reference, not an owned object: the fixture holds no lifetime over the loaded library, and
    // the export pointers below stay usable only while what keptLibrary returns stays loaded.
    const TsharedLibrary& library = keptLibrary(libraryFile);
    // The four exports a COM host looks up by name, typed by the two aliases as HRESULT(REFCLSID,
    // REFIID, void**) and HRESULT().
    TgetClassObject* getClassObject = library.function<TgetClassObject>("DllGetClassObject");
    TserverCall* canUnloadNow = library.function<TserverCall>("DllCanUnloadNow");
    TserverCall* registerServer = library.function<TserverCall>("DllRegisterServer");
    TserverCall* unregisterServer = library.function<TserverCall>("DllUnregisterServer");

    // Asks DllGetClassObject again on each call; HandsOutTheFactoryOfItsClassOnly expects every
    // call to give the same object, which is what lets tests call factory() repeatedly.
    IClassFactory& factory() {
        void* object = nullptr;
        EXPECT_EQ(getClassObject(CLASS_tolvirak, IID_IClassFactory, &object), S_OK);
        return *static_cast<IClassFactory*>(object);
    }
    // Creates an add-in with no outer object and returns the caller's single reference; tests
    // expect their last Release of it to return 0 and DllCanUnloadNow to answer S_OK after that.
    IadxHostConnection* newAddin() {
        void* object = nullptr;
        EXPECT_EQ(factory().CreateInstance(nullptr, IID_IadxHostConnection, &object), S_OK);
        return static_cast<IadxHostConnection*>(object);
    }
    // Every value of a root as registering leaves it; the library's own
    // path is checked apart and shown as "(library)". The system's own
    // values below Windows NT are left out: registering makes the add-in's
    // controller, which asks for the user's folders, and Wine's shell then
    // writes the profiles folder into a machine root that lacks it.
    std::vector<TregistryEntry> entries(TregistryRoot root) {
        // Results are compared as whole vectors with EXPECT_EQ, so the expected lists below must
        // follow the order registryEntries gives, not just hold the same entries.
        auto found = registryEntries(platformRegistry(), root);
        std::erase_if(found, [](const TregistryEntry& entry) {
            return std::get<0>(entry).starts_with(u"Software\\Microsoft\\Windows NT");
        });
        for (auto& [key, name, value] : found) {
            // Only default values, which have an empty name, carry paths; named values such as
            // ThreadingModel are kept as written.
            if (!name.empty()) continue;
            // For example, in a 64-bit build the default of TypeLib\{…}\1.0\409\win64 holds the
            // library's path; it must be absolute and name the same file, then becomes "(library)"
            // so the expected lists need no machine-specific path.
            if (key.ends_with(u"\\InprocServer32") || key.ends_with(u"\\" + platformKey)) {
                // std::get throws if the value is not text, so a non-text default under these keys
                // ends the test with an exception rather than a failed expectation.
                const std::filesystem::path written(std::get<std::u16string>(value));
                EXPECT_TRUE(written.is_absolute()) << written;
                EXPECT_TRUE(std::filesystem::equivalent(written, libraryFile)) << written;
                value = u"(library)";
            } else if (key.ends_with(u"\\HELPDIR")) {
                const std::filesystem::path written(std::get<std::u16string>(value));
                EXPECT_TRUE(std::filesystem::equivalent(written, libraryFile.parent_path()))
                    << written;
                value = u"(folder)";
            }
        }
        return found;
    }
};

// Keys are relative to the classes root, as entries(TregistryRoot::classesRoot) returns them.
const std::u16string classKey = u"CLSID\\{6684C5EE-F2E2-4049-855E-78759067FF5D}";
const std::u16string interfaceKey = u"Interface\\{D2CA7133-C06E-4815-A8C8-1A88397A7DE7}";
const std::u16string typeLibraryKey = u"TypeLib\\{FF894F65-9097-44CE-877A-721D5D2DEE18}";
// The proxy/stub class that both ProxyStubClsid and ProxyStubClsid32 must name.
const std::u16string marshaller = u"{00020424-0000-0000-C000-000000000046}";
// On Windows with the type library's entries, as the system's own
// registration writes them; elsewhere the library carries no type library.
const std::vector<TregistryEntry> registeredClasses = {
    {u"CLSID", u"(key)", u""},
    {classKey, u"", u"tolvirak Object"},
    {classKey + u"\\InprocServer32", u"", u"(library)"},
    {classKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
    {classKey + u"\\ProgID", u"", u"Tolvirak_for_office.tolvirak"},
    {classKey + u"\\TypeLib", u"", u"{FF894F65-9097-44CE-877A-721D5D2DEE18}"},
    {classKey + u"\\Version", u"", u"1.0"},
#ifdef _WIN32
    {u"Interface", u"(key)", u""},
    {interfaceKey, u"", u"Itolvirak"},
    {interfaceKey + u"\\ProxyStubClsid", u"", marshaller},
    {interfaceKey + u"\\ProxyStubClsid32", u"", marshaller},
    {interfaceKey + u"\\TypeLib", u"", u"{FF894F65-9097-44CE-877A-721D5D2DEE18}"},
    {interfaceKey + u"\\TypeLib", u"Version", u"1.0"},
#endif
    {u"Tolvirak_for_office.tolvirak", u"", u"tolvirak Object"},
    {u"Tolvirak_for_office.tolvirak\\Clsid", u"", u"{6684C5EE-F2E2-4049-855E-78759067FF5D}"},
#ifdef _WIN32
    {u"TypeLib", u"(key)", u""},
    {typeLibraryKey, u"(key)", u""},
    {typeLibraryKey + u"\\1.0", u"", u"Tolvirak_for_office Library"},
    {typeLibraryKey + u"\\1.0\\409", u"(key)", u""},
    {typeLibraryKey + u"\\1.0\\409\\" + platformKey, u"", u"(library)"},
    // The library's flags: widl marks it as kept on disk.
    {typeLibraryKey + u"\\1.0\\FLAGS", u"", u"8"},
    {typeLibraryKey + u"\\1.0\\HELPDIR", u"", u"(folder)"},
#endif
};
// What unregistering leaves: the parents that registering made.
const std::vector<TregistryEntry> unregisteredClasses = {
    {u"CLSID", u"(key)", u""},
#ifdef _WIN32
    {u"Interface", u"(key)", u""},
    {u"TypeLib", u"(key)", u""},
#endif
};
// The add-in's key below the machine root, named by the same ProgID that the classes root
// registers.
const std::u16string addInKey =
    u"Software\\Microsoft\\Office\\Word\\AddIns\\Tolvirak_for_office.tolvirak";
// Parent keys appear as "(key)" rows with no value; unregistering removes the add-in key but
// leaves these.
const std::vector<TregistryEntry> officeParents = {
    {u"Software", u"(key)", u""},
    {u"Software\\Microsoft", u"(key)", u""},
    {u"Software\\Microsoft\\Office", u"(key)", u""},
    {u"Software\\Microsoft\\Office\\Word", u"(key)", u""},
    {u"Software\\Microsoft\\Office\\Word\\AddIns", u"(key)", u""},
};

// The parents followed by the add-in key's four values; CommandLineSafe and LoadBehavior are
// stored as 32-bit numbers, not text, and Description as empty text.
std::vector<TregistryEntry> registeredMachine() {
    auto entries = officeParents;
    entries.insert(entries.end(), {
                                      {addInKey, u"CommandLineSafe", std::uint32_t{0}},
                                      {addInKey, u"Description", u""},
                                      {addInKey, u"FriendlyName", u"tolvirak"},
                                      {addInKey, u"LoadBehavior", std::uint32_t{3}},
                                  });
    return entries;
}

TEST_F(ComServer, HandsOutTheFactoryOfItsClassOnly) {
    // Seeded non-null so that the check below proves the failing call cleared the out pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(otherClass, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    // The class is known, but IadxHostConnection belongs to the object, not the factory, so
    // E_NOINTERFACE.
    EXPECT_EQ(getClassObject(CLASS_tolvirak, IID_IadxHostConnection, &object), E_NOINTERFACE);
    EXPECT_EQ(getClassObject(CLASS_tolvirak, IID_IClassFactory, nullptr), E_POINTER);
    ASSERT_EQ(getClassObject(CLASS_tolvirak, IID_IUnknown, &object), S_OK);
    // Comparing raw pointers holds because the factory gives the same object for IUnknown as for
    // IClassFactory.
    EXPECT_EQ(object, &factory()) << "one factory";
}

// DllCanUnloadNow answers S_OK only while no add-in object lives and no LockServer(TRUE) is
// outstanding; each step below changes one of the two.
TEST_F(ComServer, UnloadsOnlyWithoutObjectsAndLocks) {
    ASSERT_EQ(canUnloadNow(), S_OK);
    auto* addin = newAddin();
    ASSERT_NE(addin, nullptr);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    auto* second = newAddin();
    // Each CreateInstance makes a distinct object rather than handing back a shared one.
    EXPECT_NE(second, addin) << "multi-instance";
    second->Release();
    // The lock keeps the server busy after the last object goes: Release returns 0, yet the answer
    // stays S_FALSE until LockServer(FALSE).
    EXPECT_EQ(factory().LockServer(TRUE), S_OK);
    EXPECT_EQ(addin->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory().LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_OK);

    void* object = nullptr;
    // Any non-null outer object asks for aggregation, which the factory refuses; the factory
    // pointer is only a handy non-null IUnknown.
    auto* outer = reinterpret_cast<IUnknown*>(&factory());
    EXPECT_EQ(factory().CreateInstance(outer, IID_IadxHostConnection, &object),
              CLASS_E_NOAGGREGATION);
    // otherClass is used here as an interface identity; neither refused call leaves an object, so
    // the server stays unloadable.
    EXPECT_EQ(factory().CreateInstance(nullptr, otherClass, &object), E_NOINTERFACE);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// Every interface that the object answers gives the one object: its
// IUnknown is the same, and each reference taken is given back.
TEST_F(ComServer, AnswersItsInterfacesAndNoOther) {
    auto* addin = newAddin();
    ASSERT_NE(addin, nullptr);
    void* identity = nullptr;
    ASSERT_EQ(addin->QueryInterface(IID_IUnknown, &identity), S_OK);
    // IDispatch, Itolvirak and the Office interfaces are answered only in Windows builds.
    const std::pair<const char*, IID> answered[] = {
        {"IUnknown", IID_IUnknown},
        {"IadxHostConnection", IID_IadxHostConnection},
#ifdef _WIN32
        {"IDispatch", IID_IDispatch},
        {"Itolvirak", IID_Itolvirak},
        {"IDTExtensibility2", IID_IDTExtensibility2},
        {"IRibbonExtensibility", IID_IRibbonExtensibility},
        {"ISupportErrorInfo", IID_ISupportErrorInfo},
#endif
    };
    for (const auto& [name, riid] : answered) {
        SCOPED_TRACE(name);
        void* object = nullptr;
        ASSERT_EQ(addin->QueryInterface(riid, &object), S_OK);
        ASSERT_NE(object, nullptr);
        auto* asked = static_cast<IUnknown*>(object);
        void* again = nullptr;
        ASSERT_EQ(asked->QueryInterface(IID_IUnknown, &again), S_OK);
        EXPECT_EQ(again, identity);
        // Counts in the loop: newAddin holds 1, identity 2, asked 3, again 4; releasing again
        // gives 3 and asked 2, back to the two references held outside the loop.
        EXPECT_EQ(static_cast<IUnknown*>(again)->Release(), 3u);
        EXPECT_EQ(asked->Release(), 2u);
    }
    const std::pair<const char*, IID> refused[] = {
        {"IClassFactory", IID_IClassFactory},
        {"another", otherClass},
#ifdef _WIN32
        // Office's interfaces that the ribbon hands the add-in.
        {"IRibbonControl", IID_IRibbonControl},
        {"IRibbonUI", IID_IRibbonUI},
        {"IID_NULL", IID_NULL},
#endif
    };
    for (const auto& [name, riid] : refused) {
        SCOPED_TRACE(name);
        // Seeded non-null so that each refusal is shown to clear the out pointer.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(addin->QueryInterface(riid, &object), E_NOINTERFACE);
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(addin->QueryInterface(IID_IUnknown, nullptr), E_POINTER);
    // Drops identity's reference (2 to 1), then the creator's (1 to 0), which ends the object and
    // lets the server unload.
    EXPECT_EQ(static_cast<IUnknown*>(identity)->Release(), 1u);
    EXPECT_EQ(addin->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

#ifdef _WIN32
// The text of a BSTR that a call filled, which is freed.
std::u16string takeText(BSTR text) {
    // A null BSTR reads as empty; SysStringLen gives the length in characters without the
    // terminator.
    std::u16string taken(reinterpret_cast<const char16_t*>(text), text ? SysStringLen(text) : 0);
    SysFreeString(text);
    return taken;
}

// MEMBERID_NIL asks for the type's own name; the other three outputs are not requested.
std::u16string documentationName(ITypeInfo& info) {
    BSTR name = nullptr;
    EXPECT_EQ(info.GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
    return takeText(name);
}

// Same call as documentationName, asking only for the help string.
std::u16string documentationHelp(ITypeInfo& info) {
    BSTR help = nullptr;
    EXPECT_EQ(info.GetDocumentation(MEMBERID_NIL, nullptr, &help, nullptr, nullptr), S_OK);
    return takeText(help);
}

// What the object's IDispatch hands out is the library's own type library,
// with the identities that the rest of the library uses.
TEST_F(ComServer, DispatchDescribesItselfByTheLibrarysTypeLibrary) {
    auto* addin = newAddin();
    void* object = nullptr;
    ASSERT_EQ(addin->QueryInterface(IID_Itolvirak, &object), S_OK);
    auto* dispatch = static_cast<IDispatch*>(object);

    UINT count = 0;
    ASSERT_EQ(dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    ITypeInfo* info = nullptr;
    // With one type info, index 1 is out of range, so DISP_E_BADINDEX.
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &info), DISP_E_BADINDEX);
    ASSERT_EQ(dispatch->GetTypeInfo(0, 0, &info), S_OK);
    TYPEATTR* type = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->guid, IID_Itolvirak);
    EXPECT_EQ(type->typekind, TKIND_DISPATCH);
    // Dual means the interface is reachable both through its vtable and through IDispatch.
    EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FDUAL);
    EXPECT_EQ(type->wMajorVerNum, 1);
    EXPECT_EQ(type->wMinorVerNum, 0);
    // One implemented type: the interface's single base.
    EXPECT_EQ(type->cImplTypes, 1) << "derived from IDispatch";
    info->ReleaseTypeAttr(type);
    EXPECT_EQ(documentationName(*info), ItolvirakName);
    EXPECT_EQ(documentationHelp(*info), ItolvirakHelpString);

    ITypeLib* library = nullptr;
    UINT index = 0;
    // From the type info to its containing library, which must match the library's identity,
    // version and locale from the generated header.
    ASSERT_EQ(info->GetContainingTypeLib(&library, &index), S_OK);
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->guid, LIBID_Tolvirak_for_office);
    EXPECT_EQ(attributes->wMajorVerNum, LibraryMajorVersion);
    EXPECT_EQ(attributes->wMinorVerNum, LibraryMinorVersion);
    EXPECT_EQ(attributes->lcid, LibraryLocale);
    library->ReleaseTLibAttr(attributes);
    BSTR name = nullptr;
    BSTR help = nullptr;
    // Index -1 asks for the library's own name and help rather than a type's.
    ASSERT_EQ(library->GetDocumentation(-1, &name, &help, nullptr, nullptr), S_OK);
    EXPECT_EQ(takeText(name), LibraryName);
    EXPECT_EQ(takeText(help), LibraryHelpString);
    EXPECT_EQ(library->GetTypeInfoCount(), 2u) << "the interface and the class alone";

    ITypeInfo* coclass = nullptr;
    // The class's entry must be creatable and list exactly one implemented interface, marked
    // default.
    ASSERT_EQ(library->GetTypeInfoOfGuid(CLASS_tolvirak, &coclass), S_OK);
    ASSERT_EQ(coclass->GetTypeAttr(&type), S_OK);
    EXPECT_EQ(type->typekind, TKIND_COCLASS);
    EXPECT_TRUE(type->wTypeFlags & TYPEFLAG_FCANCREATE);
    EXPECT_EQ(type->cImplTypes, 1);
    coclass->ReleaseTypeAttr(type);
    INT implementationFlags = 0;
    EXPECT_EQ(coclass->GetImplTypeFlags(0, &implementationFlags), S_OK);
    EXPECT_TRUE(implementationFlags & IMPLTYPEFLAG_FDEFAULT);
    HREFTYPE reference = 0;
    ITypeInfo* implemented = nullptr;
    // Follows the class's first implemented type to its type info to check that it is Itolvirak by
    // name.
    ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &reference), S_OK);
    ASSERT_EQ(coclass->GetRefTypeInfo(reference, &implemented), S_OK);
    EXPECT_EQ(documentationName(*implemented), ItolvirakName);
    implemented->Release();
    EXPECT_EQ(documentationName(*coclass), tolvirakClassName);
    EXPECT_EQ(documentationHelp(*coclass), tolvirakHelpString);
    coclass->Release();

    // Office's interfaces are declared beside the type library, not in it.
    for (const IID& office :
         {IID_IDTExtensibility2, IID_IRibbonExtensibility, IID_IRibbonControl, IID_IRibbonUI}) {
        ITypeInfo* found = nullptr;
        EXPECT_EQ(library->GetTypeInfoOfGuid(office, &found), TYPE_E_ELEMENTNOTFOUND);
    }
    library->Release();
    info->Release();

    // No members of its own: names and calls are refused as IDispatch refuses them.
    wchar_t memberName[] = L"convertSelection";
    LPOLESTR names[] = {memberName};
    DISPID member = 0;
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &member), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(dispatch->GetIDsOfNames(IID_Itolvirak, names, 1, 0, &member),
              DISP_E_UNKNOWNINTERFACE);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(
        dispatch->Invoke(1, IID_Itolvirak, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr),
        DISP_E_UNKNOWNINTERFACE);

    // dispatch's reference goes, leaving only the creator's.
    EXPECT_EQ(dispatch->Release(), 1u);
    EXPECT_EQ(addin->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// The entries that registering writes for the type library are those that
// the system's RegisterTypeLib writes for it, and no more.
TEST_F(ComServer, TypeLibraryEntriesAreTheSystems) {
    // Keeps only the Interface and TypeLib keys of the classes root, after entries() has replaced
    // the paths.
    const auto typeLibraryEntries = [this] {
        auto found = entries(TregistryRoot::classesRoot);
        std::erase_if(found, [](const TregistryEntry& entry) {
            const auto& key = std::get<0>(entry);
            return !key.starts_with(u"Interface") && !key.starts_with(u"TypeLib");
        });
        return found;
    };
    ITypeLib* library = nullptr;
    // REGKIND_NONE loads without registering, so RegisterTypeLib below is the only writer of the
    // reference entries.
    ASSERT_EQ(LoadTypeLibEx(libraryFile.c_str(), REGKIND_NONE, &library), S_OK);
    auto file = libraryFile.wstring();
    auto folder = libraryFile.parent_path().wstring();
    // data() gives the non-const wide strings that RegisterTypeLib takes.
    ASSERT_EQ(RegisterTypeLib(library, file.data(), folder.data()), S_OK);
    const auto systems = typeLibraryEntries();
    // Removes the system's entries so registerServer starts from the same empty state; 0x409 and
    // the bitness match the 409 key and platformKey in registeredClasses.
    ASSERT_EQ(UnRegisterTypeLib(LIBID_Tolvirak_for_office, 1, 0, 0x409,
                                sizeof(void*) == 8 ? SYS_WIN64 : SYS_WIN32),
              S_OK);
    library->Release();

    ASSERT_EQ(registerServer(), S_OK);
    // Both lists pass through the same path replacement, so equal lists mean the same keys, names
    // and values.
    EXPECT_EQ(typeLibraryEntries(), systems);
    ASSERT_EQ(unregisterServer(), S_OK);
}
#endif

// The stand-in Word connects the add-in through its object and hands it
// every key press; the library's timers and messages run on Word's loop.
TEST_F(ComServer, ConnectsTheStandInWordAndTakesItsKeys) {
    auto word = std::make_shared<TwordSim>();
    TmanualEventLoop loop;
    TheadlessToolkit toolkit;
    auto* addin = newAddin();
    // The toolkit and loop passed here are the ones the module must report and on which its posted
    // messages run.
    ASSERT_EQ(
        addin->OnConnection(
            word,
            TadxHostServices{&word->keyboardLayouts(), &toolkit, nullptr, &loop, nullptr, {}}),
        S_OK);
    auto* module = addin->module();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->AddInName(), u"tolvirak");
    EXPECT_EQ(module->WordApp().get(), word.get());
    EXPECT_EQ(&module->formToolkit(), &toolkit);
    // A second connection while connected is refused with E_UNEXPECTED.
    EXPECT_EQ(addin->OnConnection(word, TadxHostServices{}), E_UNEXPECTED);

    std::u16string keys;
    // Records each virtual key and marks only 'X' handled; Word drops a handled key, so typing
    // "axb" leaves "ab" and the closing "\r" in the document while the record reads "AXB".
    module->OnKeyDown = [&keys](TObject*, TadxKeyDownEventArgs& args) {
        keys += static_cast<char16_t>(args.VirtualKey);
        args.Handled = args.VirtualKey == 'X';
    };
    // The module's own "Ctrl+T", counted here.
    int shortcutActions = 0;
    TadxKeyboardShortcut* shortcut = nullptr;
    // Takes the first component that is a keyboard shortcut; the loop stops once one is found.
    for (int i = 0; i < module->ComponentCount() && !shortcut; ++i) {
        shortcut = dynamic_cast<TadxKeyboardShortcut*>(module->Components(i));
    }
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->ShortcutText(), u"Ctrl+T");
    shortcut->OnAction = [&shortcutActions](TObject*) { ++shortcutActions; };
    // Word passes each keystroke through the add-in; the hook's result tells Word whether the key
    // was handled.
    word->setKeyHook([addin](const wordsim::TkeyStroke& key) {
        return addin->keyDown(TwordSimAddinHost::keyDownEventArgs(key));
    });

    word->newDocument();
    word->typeText(u"axb");
    EXPECT_EQ(word->activeDocument().text(), u"ab\r");
    EXPECT_EQ(keys, u"AXB");
    TadxKeyDownEventArgs ctrlT;
    ctrlT.Ctrl = true;
    ctrlT.VirtualKey = 'T';
    // Ctrl+T is reported unhandled and its action waits on the loop, so the count stays 0 until
    // runPostedMessages.
    EXPECT_FALSE(addin->keyDown(ctrlT));
    EXPECT_EQ(shortcutActions, 0) << "it runs from a posted message";
    loop.runPostedMessages();
    EXPECT_EQ(shortcutActions, 1);

    // The hook is cleared first so Word no longer calls into the add-in after it disconnects.
    word->setKeyHook(nullptr);
    EXPECT_EQ(addin->OnDisconnection(), S_OK);
    EXPECT_EQ(addin->module(), nullptr);
    // With no module left, keyDown answers true for Ctrl+T.
    EXPECT_TRUE(addin->keyDown(ctrlT));
    // A second disconnection finds nothing connected and gives S_FALSE.
    EXPECT_EQ(addin->OnDisconnection(), S_FALSE);
    EXPECT_EQ(addin->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// Registering twice must leave the same entries, not duplicates, and unregistering twice must
// still succeed.
TEST_F(ComServer, RegistersExactlyItsEntriesAndRemovesThem) {
    ASSERT_EQ(registerServer(), S_OK);
    EXPECT_EQ(entries(TregistryRoot::classesRoot), registeredClasses);
    EXPECT_EQ(entries(TregistryRoot::localMachine), registeredMachine());
    ASSERT_EQ(registerServer(), S_OK) << "again";
    EXPECT_EQ(entries(TregistryRoot::classesRoot), registeredClasses);
    EXPECT_EQ(entries(TregistryRoot::localMachine), registeredMachine());
    EXPECT_EQ(canUnloadNow(), S_OK) << "the module made for registering is gone";

    ASSERT_EQ(unregisterServer(), S_OK);
    EXPECT_EQ(entries(TregistryRoot::classesRoot), unregisteredClasses);
    // Unregistering removes the add-in key and its values but keeps the Office parent keys.
    EXPECT_EQ(entries(TregistryRoot::localMachine), officeParents);
    EXPECT_EQ(unregisterServer(), S_OK) << "nothing left to remove";
}

// With machine writes failing, registering returns E_FAIL and no classes-root entry remains,
// whether or not any was written before the failing write.
TEST_F(ComServer, FailedWriteFailsAndLeavesNothing) {
    registryPlace.makeMachineWritesFail();
    EXPECT_EQ(registerServer(), E_FAIL);
    EXPECT_TRUE(registryEntries(platformRegistry(), TregistryRoot::classesRoot).empty());
}

} // namespace
} // namespace tolvirak::testing
