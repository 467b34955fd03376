// The built library as a host meets it: loaded at run time, reached only
// through its four exports.
#include "Tolvirak_for_office_TLB.h"
#include "addinHost.h"
#include "adxComServerU.h"
#include "eventLoopU.h"
#include "headlessToolkitU.h"
#include "registryTestSupport.h"
#include "sharedLibraryU.h"
#include "wordSim.h"

#include <gtest/gtest.h>

namespace tolvirak::testing {
namespace {

using TgetClassObject = HRESULT STDMETHODCALLTYPE(REFCLSID, REFIID, void**);
using TserverCall = HRESULT STDMETHODCALLTYPE();

constexpr CLSID otherClass{
    0x6684C5EE, 0xF2E2, 0x4049, {0x85, 0x5E, 0x78, 0x75, 0x90, 0x67, 0xFF, 0x5E}};

const std::filesystem::path libraryFile{TOLVIRAK_LIBRARY_FILE};

class ComServer : public ::testing::Test {
protected:
    TtestRegistryPlace registryPlace;
    const TsharedLibrary& library = keptLibrary(libraryFile);
    TgetClassObject* getClassObject = library.function<TgetClassObject>("DllGetClassObject");
    TserverCall* canUnloadNow = library.function<TserverCall>("DllCanUnloadNow");
    TserverCall* registerServer = library.function<TserverCall>("DllRegisterServer");
    TserverCall* unregisterServer = library.function<TserverCall>("DllUnregisterServer");

    IClassFactory& factory() {
        void* object = nullptr;
        EXPECT_EQ(getClassObject(CLASS_tolvirak, IID_IClassFactory, &object), S_OK);
        return *static_cast<IClassFactory*>(object);
    }
    IadxHostConnection* newAddin() {
        void* object = nullptr;
        EXPECT_EQ(factory().CreateInstance(nullptr, IID_IadxHostConnection, &object), S_OK);
        return static_cast<IadxHostConnection*>(object);
    }
    // Every value of a root as registering leaves it; the library's own
    // path is checked apart and shown as "(library)".
    std::vector<TregistryEntry> entries(TregistryRoot root) {
        auto found = registryEntries(platformRegistry(), root);
        for (auto& [key, name, value] : found) {
            if (key.ends_with(u"\\InprocServer32") && name.empty()) {
                const std::filesystem::path written(std::get<std::u16string>(value));
                EXPECT_TRUE(written.is_absolute()) << written;
                EXPECT_TRUE(std::filesystem::equivalent(written, libraryFile)) << written;
                value = u"(library)";
            }
        }
        return found;
    }
};

const std::u16string classKey = u"CLSID\\{6684C5EE-F2E2-4049-855E-78759067FF5D}";
const std::vector<TregistryEntry> registeredClasses = {
    {u"CLSID", u"(key)", u""},
    {classKey, u"", u"tolvirak Object"},
    {classKey + u"\\InprocServer32", u"", u"(library)"},
    {classKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
    {classKey + u"\\ProgID", u"", u"Tolvirak_for_office.tolvirak"},
    {classKey + u"\\TypeLib", u"", u"{FF894F65-9097-44CE-877A-721D5D2DEE18}"},
    {classKey + u"\\Version", u"", u"1.0"},
    {u"Tolvirak_for_office.tolvirak", u"", u"tolvirak Object"},
    {u"Tolvirak_for_office.tolvirak\\Clsid", u"", u"{6684C5EE-F2E2-4049-855E-78759067FF5D}"},
};
const std::u16string addInKey =
    u"Software\\Microsoft\\Office\\Word\\AddIns\\Tolvirak_for_office.tolvirak";
const std::vector<TregistryEntry> officeParents = {
    {u"Software", u"(key)", u""},
    {u"Software\\Microsoft", u"(key)", u""},
    {u"Software\\Microsoft\\Office", u"(key)", u""},
    {u"Software\\Microsoft\\Office\\Word", u"(key)", u""},
    {u"Software\\Microsoft\\Office\\Word\\AddIns", u"(key)", u""},
};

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
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(otherClass, IID_IClassFactory, &object), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(getClassObject(CLASS_tolvirak, IID_IadxHostConnection, &object), E_NOINTERFACE);
    EXPECT_EQ(getClassObject(CLASS_tolvirak, IID_IClassFactory, nullptr), E_POINTER);
    ASSERT_EQ(getClassObject(CLASS_tolvirak, IID_IUnknown, &object), S_OK);
    EXPECT_EQ(object, &factory()) << "one factory";
}

TEST_F(ComServer, UnloadsOnlyWithoutObjectsAndLocks) {
    ASSERT_EQ(canUnloadNow(), S_OK);
    auto* addin = newAddin();
    ASSERT_NE(addin, nullptr);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    auto* second = newAddin();
    EXPECT_NE(second, addin) << "multi-instance";
    second->Release();
    EXPECT_EQ(factory().LockServer(TRUE), S_OK);
    EXPECT_EQ(addin->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory().LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnloadNow(), S_OK);

    void* object = nullptr;
    auto* outer = reinterpret_cast<IUnknown*>(&factory());
    EXPECT_EQ(factory().CreateInstance(outer, IID_IadxHostConnection, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory().CreateInstance(nullptr, otherClass, &object), E_NOINTERFACE);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

// The stand-in Word connects the add-in through its object and hands it
// every key press; the library's timers and messages run on Word's loop.
TEST_F(ComServer, ConnectsTheStandInWordAndTakesItsKeys) {
    auto word = std::make_shared<TwordSim>();
    TmanualEventLoop loop;
    TheadlessToolkit toolkit;
    auto* addin = newAddin();
    ASSERT_EQ(addin->OnConnection(
                  word, TadxHostServices{&word->keyboardLayouts(), &toolkit, nullptr, &loop}),
              S_OK);
    auto* module = addin->module();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->AddInName(), u"tolvirak");
    EXPECT_EQ(module->WordApp().get(), word.get());
    EXPECT_EQ(&module->formToolkit(), &toolkit);
    EXPECT_EQ(addin->OnConnection(word, TadxHostServices{}), E_UNEXPECTED);

    std::u16string keys;
    module->OnKeyDown = [&keys](TObject*, TadxKeyDownEventArgs& args) {
        keys += static_cast<char16_t>(args.VirtualKey);
        args.Handled = args.VirtualKey == 'X';
    };
    // The module's own "Ctrl+T", counted here.
    int shortcutActions = 0;
    TadxKeyboardShortcut* shortcut = nullptr;
    for (int i = 0; i < module->ComponentCount() && !shortcut; ++i) {
        shortcut = dynamic_cast<TadxKeyboardShortcut*>(module->Components(i));
    }
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->ShortcutText(), u"Ctrl+T");
    shortcut->OnAction = [&shortcutActions](TObject*) { ++shortcutActions; };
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
    EXPECT_FALSE(addin->keyDown(ctrlT));
    EXPECT_EQ(shortcutActions, 0) << "it runs from a posted message";
    loop.runPostedMessages();
    EXPECT_EQ(shortcutActions, 1);

    word->setKeyHook(nullptr);
    EXPECT_EQ(addin->OnDisconnection(), S_OK);
    EXPECT_EQ(addin->module(), nullptr);
    EXPECT_TRUE(addin->keyDown(ctrlT));
    EXPECT_EQ(addin->OnDisconnection(), S_FALSE);
    EXPECT_EQ(addin->Release(), 0u);
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(ComServer, RegistersExactlyItsEntriesAndRemovesThem) {
    ASSERT_EQ(registerServer(), S_OK);
    EXPECT_EQ(entries(TregistryRoot::classesRoot), registeredClasses);
    EXPECT_EQ(entries(TregistryRoot::localMachine), registeredMachine());
    ASSERT_EQ(registerServer(), S_OK) << "again";
    EXPECT_EQ(entries(TregistryRoot::classesRoot), registeredClasses);
    EXPECT_EQ(entries(TregistryRoot::localMachine), registeredMachine());
    EXPECT_EQ(canUnloadNow(), S_OK) << "the module made for registering is gone";

    ASSERT_EQ(unregisterServer(), S_OK);
    EXPECT_EQ(entries(TregistryRoot::classesRoot),
              (std::vector<TregistryEntry>{{u"CLSID", u"(key)", u""}}));
    EXPECT_EQ(entries(TregistryRoot::localMachine), officeParents);
    EXPECT_EQ(unregisterServer(), S_OK) << "nothing left to remove";
}

TEST_F(ComServer, FailedWriteFailsAndLeavesNothing) {
    registryPlace.makeMachineWritesFail();
    EXPECT_EQ(registerServer(), E_FAIL);
    EXPECT_TRUE(registryEntries(platformRegistry(), TregistryRoot::classesRoot).empty());
}

} // namespace
} // namespace tolvirak::testing
