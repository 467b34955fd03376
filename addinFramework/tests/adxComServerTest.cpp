// The framework's COM side in-process: the factory's objects and the
// registration, against a registry in memory that refuses writes on demand.
#include "addinFramework/adxComServerU.h"
#include "platform/events/eventLoopU.h"
#include "platform/events/timerU.h"
#include "platform/registry/tests/registryTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>
#include <string>

namespace tolvirak::testing {
namespace {

// Fixed ids for the test class, its type library and its interface. The keys below hold them in
// braced text, e.g. testClass as {12345678-9ABC-DEF0-0102-030405060708}, its last eight bytes
// split two and six.
constexpr CLSID testClass{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr GUID testLibrary{0x87654321, 0xCBA9, 0x0FED, {8, 7, 6, 5, 4, 3, 2, 1}};
constexpr IID testInterface{0x0BADF00D, 0x1234, 0x5678, {9, 8, 7, 6, 5, 4, 3, 2}};

class AdxComServer : public ::testing::Test {
protected:
    // Makes the module for both registration and connection, steered by the fields below, which a
    // test sets before calling into the server. OnShowErrorBox counts boxes that would wait for a
    // user. OnCreate counts creations and can throw, or start a 1 ms timer and post a message.
    std::unique_ptr<TadxCOMAddInModule> makeModule() {
        if (makingFails) throw std::runtime_error("no module today");
        auto module = std::make_unique<TadxCOMAddInModule>();
        module->setAddInName(u"thing");
        module->setDescription(u"Does things");
        module->setRegisterForAllUsers(allUsers);
        module->setSupportedApps(applications);
        module->setLoadBehavior(3);
        module->OnShowErrorBox = [this](const std::u16string&) { ++boxesWaitedOn; };
        // made is the raw module pointer, taken before the unique_ptr is returned, so the timer
        // created in OnCreate is owned by this module.
        module->OnCreate = [this, made = module.get()](TObject*) {
            ++modulesCreated;
            if (creationFails) throw std::runtime_error("no word list");
            if (startsTimer) {
                auto* timer = new TTimer(made);
                timer->setInterval(1);
                timer->OnTimer = [this](TObject*) { ++ticks; };
                timer->setEnabled(true);
                TeventLoop::current().post([this] { ++ticks; });
            }
        };
        return module;
    }

    TadxComServer server;
    // The module maker calls makeModule through this, so it reads the later-declared fields only
    // when called, after the fixture is fully built.
    TadxFactory& factory = server.add(std::make_unique<TadxFactory>(
        TadxClassIdentity{testClass, u"Test_library.thing", u"thing Object", u"1.0", testLibrary,
                          testInterface},
        [](const TadxFactory& made) -> TadxAddin* { return new TadxAddin(made); },
        [this](const TadxHostServices&) { return makeModule(); }));
    TmemoryRegistry registry;
    bool allUsers = true;
    std::uint32_t applications = ohaWord;
    bool makingFails = false;
    bool creationFails = false;
    bool startsTimer = false;
    int ticks = 0;
    int modulesCreated = 0;
    int boxesWaitedOn = 0;
    const std::filesystem::path library = std::filesystem::path("C:") / "Program files" / "x.dll";
    // Version numbers are written in hex, as the system writes them.
    const TadxTypeLibrary typeLibrary{
        testLibrary, 2, 10, 0x409, u"Test library", 0, {{testInterface, u"Ithing"}}};
};

TEST_F(AdxComServer, WritesTheClassAndTheAddInKeys) {
    // Two applications give one add-in key each, under the local machine because allUsers is true.
    applications = ohaWord | ohaExcel;
    ASSERT_EQ(server.registerServer(registry, library), S_OK) << server.lastError();
    const std::u16string classKey = u"CLSID\\{12345678-9ABC-DEF0-0102-030405060708}";
    // The class key, ProgID and type library id come from the factory's identity; InprocServer32
    // holds the library path with apartment threading.
    const std::vector<TregistryEntry> classes = {
        {u"CLSID", u"(key)", u""},
        {classKey, u"", u"thing Object"},
        {classKey + u"\\InprocServer32", u"", library.u16string()},
        {classKey + u"\\InprocServer32", u"ThreadingModel", u"Apartment"},
        {classKey + u"\\ProgID", u"", u"Test_library.thing"},
        {classKey + u"\\TypeLib", u"", u"{87654321-CBA9-0FED-0807-060504030201}"},
        {classKey + u"\\Version", u"", u"1.0"},
        {u"Test_library.thing", u"", u"thing Object"},
        {u"Test_library.thing\\Clsid", u"", u"{12345678-9ABC-DEF0-0102-030405060708}"},
    };
    EXPECT_EQ(registryEntries(registry, TregistryRoot::classesRoot), classes);
    // FriendlyName, Description and LoadBehavior come from the settings made in makeModule;
    // CommandLineSafe is written as 0.
    for (const std::u16string application : {u"Excel", u"Word"}) {
        const auto key =
            u"Software\\Microsoft\\Office\\" + application + u"\\AddIns\\Test_library.thing";
        const std::vector<TregistryEntry> addIn = {
            {key, u"CommandLineSafe", std::uint32_t{0}},
            {key, u"Description", u"Does things"},
            {key, u"FriendlyName", u"thing"},
            {key, u"LoadBehavior", std::uint32_t{3}},
        };
        EXPECT_EQ(registryEntries(registry, TregistryRoot::localMachine, key), addIn);
    }
    // Registering wrote nothing under the current user and made the module once, whose settings
    // filled the add-in keys.
    EXPECT_TRUE(registry.subKeys(TregistryRoot::currentUser, u"").empty());
    EXPECT_EQ(modulesCreated, 1);

    ASSERT_EQ(server.unregisterServer(registry), S_OK);
    // Unregistering removes the class and ProgID keys but leaves CLSID itself, and the Word AddIns
    // key is left with no subkeys.
    EXPECT_EQ(registryEntries(registry, TregistryRoot::classesRoot),
              (std::vector<TregistryEntry>{{u"CLSID", u"(key)", u""}}));
    EXPECT_TRUE(
        registry.subKeys(TregistryRoot::localMachine, u"Software\\Microsoft\\Office\\Word\\AddIns")
            .empty());
    EXPECT_EQ(server.unregisterServer(registry), S_OK) << "nothing left to remove";
}

TEST_F(AdxComServer, WritesTheTypeLibraryAndRemovesItsVersionAlone) {
    const auto classes = TregistryRoot::classesRoot;
    const std::u16string libraryKey = u"TypeLib\\{87654321-CBA9-0FED-0807-060504030201}";
    const std::u16string interfaceKey = u"Interface\\{0BADF00D-1234-5678-0908-070605040302}";
    const std::u16string marshaller = u"{00020424-0000-0000-C000-000000000046}";
    // The type library's path goes under a subkey named for the process's pointer width.
    const std::u16string platform = sizeof(void*) == 8 ? u"win64" : u"win32";
    // Another version of the same library stays.
    registry.setValue(classes, libraryKey + u"\\1.0", u"", std::u16string(u"older"));
    ASSERT_EQ(server.registerServer(registry, library, &typeLibrary), S_OK) << server.lastError();
    // Version 2.10 becomes subkey 2.a and the 0x409 argument subkey 409, both in hex. FLAGS holds
    // the 0 argument and HELPDIR the library's folder, beside the untouched older 1.0.
    const std::vector<TregistryEntry> written = {
        {libraryKey, u"(key)", u""},
        {libraryKey + u"\\1.0", u"", u"older"},
        {libraryKey + u"\\2.a", u"", u"Test library"},
        {libraryKey + u"\\2.a\\409", u"(key)", u""},
        {libraryKey + u"\\2.a\\409\\" + platform, u"", library.u16string()},
        {libraryKey + u"\\2.a\\FLAGS", u"", u"0"},
        {libraryKey + u"\\2.a\\HELPDIR", u"", library.parent_path().u16string()},
    };
    EXPECT_EQ(registryEntries(registry, classes, libraryKey), written);
    // Each listed interface is named and pointed at this library and version, with the same
    // proxy-stub class under both ProxyStubClsid keys.
    const std::vector<TregistryEntry> interfaceEntries = {
        {interfaceKey, u"", u"Ithing"},
        {interfaceKey + u"\\ProxyStubClsid", u"", marshaller},
        {interfaceKey + u"\\ProxyStubClsid32", u"", marshaller},
        {interfaceKey + u"\\TypeLib", u"", u"{87654321-CBA9-0FED-0807-060504030201}"},
        {interfaceKey + u"\\TypeLib", u"Version", u"2.a"},
    };
    EXPECT_EQ(registryEntries(registry, classes, interfaceKey), interfaceEntries);

    // Unregistering with the type library removes version 2.a only, keeping the library key
    // because 1.0 is still there, and removes the interface and class keys.
    ASSERT_EQ(server.unregisterServer(registry, &typeLibrary), S_OK);
    EXPECT_EQ(registryEntries(registry, classes, libraryKey),
              (std::vector<TregistryEntry>{{libraryKey, u"(key)", u""},
                                           {libraryKey + u"\\1.0", u"", u"older"}}));
    EXPECT_FALSE(registry.keyExists(classes, interfaceKey));
    EXPECT_FALSE(registry.keyExists(classes, u"CLSID\\{12345678-9ABC-DEF0-0102-030405060708}"));

    // The last version takes the library's key along; an interface that
    // another type library has registered since stays.
    registry.deleteTree(classes, libraryKey + u"\\1.0");
    ASSERT_EQ(server.registerServer(registry, library, &typeLibrary), S_OK);
    // Pointing the interface at another library's id makes it belong to that library, so
    // unregistering leaves it while removing the now empty library key.
    registry.setValue(classes, interfaceKey + u"\\TypeLib", u"",
                      std::u16string(u"{00000000-0000-0000-0000-000000000002}"));
    ASSERT_EQ(server.unregisterServer(registry, &typeLibrary), S_OK);
    EXPECT_FALSE(registry.keyExists(classes, libraryKey));
    EXPECT_TRUE(registry.keyExists(classes, interfaceKey));
}

TEST_F(AdxComServer, AddInKeyOfTheUserAlone) {
    allUsers = false;
    // With allUsers false the add-in key goes under the current user and nothing at all under the
    // local machine's Software key.
    ASSERT_EQ(server.registerServer(registry, library), S_OK);
    EXPECT_TRUE(registry.keyExists(TregistryRoot::currentUser,
                                   officeAddInKey(u"Word", u"Test_library.thing")));
    EXPECT_FALSE(registry.keyExists(TregistryRoot::localMachine, u"Software"));
    ASSERT_EQ(server.unregisterServer(registry), S_OK);
    EXPECT_FALSE(registry.keyExists(TregistryRoot::currentUser,
                                    officeAddInKey(u"Word", u"Test_library.thing")));
}

// Whichever write fails, what was there before is there again, a previous
// registration of the same class included, and nothing else.
TEST_F(AdxComServer, FailedWriteLeavesTheRegistryAsItWas) {
    registry.setValue(TregistryRoot::classesRoot, u"CLSID\\{00000000-0000-0000-0000-000000000001}",
                      u"", std::u16string(u"another class"));
    registry.setValue(TregistryRoot::classesRoot,
                      u"CLSID\\{12345678-9ABC-DEF0-0102-030405060708}\\InprocServer32", u"",
                      std::u16string(u"D:\\old\\x.dll"));
    registry.setValue(TregistryRoot::localMachine, officeAddInKey(u"Word", u"Test_library.thing"),
                      u"LoadBehavior", std::uint32_t{2});
    // Snapshot of a registry holding another class, an older path for this class and an older
    // LoadBehavior, all of which a failed registration must restore.
    const auto before = registry.serialize();

    // TfailingRegistry without a failing index only counts the writes that a full registration
    // makes.
    TfailingRegistry counting(registry);
    ASSERT_EQ(server.registerServer(counting, library, &typeLibrary), S_OK);
    const int writes = counting.writes;
    ASSERT_GT(writes, 10);
    // The successful registration is undone and the snapshot reloaded, so each failing run below
    // starts from the same registry.
    ASSERT_EQ(server.unregisterServer(registry, &typeLibrary), S_OK);
    registry = TmemoryRegistry::parse(before, "before");

    for (int failing = 1; failing <= writes; ++failing) {
        SCOPED_TRACE("write " + std::to_string(failing) + " fails");
        // Write number failing is refused. registerServer returns E_FAIL with the refusal in
        // lastError, and the registry's serialized form must equal the snapshot.
        TfailingRegistry refusing(registry, failing);
        EXPECT_EQ(server.registerServer(refusing, library, &typeLibrary), E_FAIL);
        EXPECT_NE(server.lastError().find("refused"), std::string::npos) << server.lastError();
        EXPECT_EQ(registry.serialize(), before);
    }
}

TEST_F(AdxComServer, ModuleThatCannotBeMadeRegistersNothing) {
    makingFails = true;
    // Registration makes the module first, so its exception aborts it before any write and
    // lastError holds the message.
    EXPECT_EQ(server.registerServer(registry, library), E_FAIL);
    EXPECT_EQ(server.lastError(), "no module today");
    EXPECT_TRUE(registryEntries(registry, TregistryRoot::classesRoot).empty());
    // Unregistering reports the same failure as SELFREG_E_CLASS.
    EXPECT_EQ(server.unregisterServer(registry), SELFREG_E_CLASS);
}

// OnCreate runs while registering; its error box waits for nobody.
TEST_F(AdxComServer, ErrorBoxWhileRegisteringIsOnlyRecorded) {
    creationFails = true;
    ASSERT_EQ(server.registerServer(registry, library), S_OK);
    EXPECT_EQ(modulesCreated, 1);
    // OnShowErrorBox was never called; the box text, the exception's message alone, is kept by the
    // factory instead, and registration still succeeds.
    EXPECT_EQ(boxesWaitedOn, 0);
    EXPECT_EQ(server.find(testClass)->registrationErrorBoxes(),
              std::vector<std::u16string>{u"no word list"});
}

// OnCreate runs as when Word connects the module, with an event loop
// current; registering returns before any of its timers or messages runs.
TEST_F(AdxComServer, WhileRegisteringOnCreateHasALoopThatNeverRuns) {
    // No loop is current before or after the call; the loop OnCreate saw is current only while
    // registering.
    ASSERT_EQ(TeventLoop::currentOrNull(), nullptr);
    startsTimer = true;
    ASSERT_EQ(server.registerServer(registry, library), S_OK) << server.lastError();
    EXPECT_TRUE(server.find(testClass)->registrationErrorBoxes().empty());
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(TeventLoop::currentOrNull(), nullptr);
    ASSERT_EQ(server.unregisterServer(registry), S_OK);
    // Unregistering makes its own module, so OnCreate has run twice.
    EXPECT_EQ(modulesCreated, 2);
}

TEST_F(AdxComServer, HandsOutTheFactoryOfItsClassOnly) {
    // object starts non-null so the test can see a refused call clear it.
    void* object = reinterpret_cast<void*>(1);
    // A GUID that is not the factory's class, here the library id, gets CLASS_E_CLASSNOTAVAILABLE.
    EXPECT_EQ(server.getClassObject(testLibrary, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(server.getClassObject(testClass, IID_IClassFactory, nullptr), E_POINTER);
    ASSERT_EQ(server.getClassObject(testClass, IID_IClassFactory, &object), S_OK);
    // The pointer handed out is the registered factory itself, seen through its IClassFactory
    // base.
    EXPECT_EQ(object, static_cast<IClassFactory*>(server.find(testClass)));
}

TEST_F(AdxComServer, ObjectsAndLocksKeepTheLibraryLoaded) {
    ASSERT_EQ(server.canUnloadNow(), S_OK);
    void* object = nullptr;
    auto& unknown = reinterpret_cast<IUnknown&>(factory);
    // Any outer unknown is refused with CLASS_E_NOAGGREGATION. An interface the object lacks is
    // refused with E_NOINTERFACE and a null result.
    EXPECT_EQ(factory.CreateInstance(&unknown, IID_IadxHostConnection, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(factory.CreateInstance(nullptr, testLibrary, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(server.canUnloadNow(), S_OK) << "the refused object is gone";

    ASSERT_EQ(factory.CreateInstance(nullptr, IID_IadxHostConnection, &object), S_OK);
    auto* connection = static_cast<IadxHostConnection*>(object);
    // A live connection object keeps the server from unloading; a lock holds it past the object's
    // last Release, until unlocked.
    EXPECT_EQ(server.canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory.LockServer(TRUE), S_OK);
    EXPECT_EQ(connection->Release(), 0u);
    EXPECT_EQ(server.canUnloadNow(), S_FALSE);
    EXPECT_EQ(factory.LockServer(FALSE), S_OK);
    EXPECT_EQ(server.canUnloadNow(), S_OK);
}

TEST_F(AdxComServer, HostConnectsAndDisconnects) {
    void* object = nullptr;
    ASSERT_EQ(factory.CreateInstance(nullptr, IID_IadxHostConnection, &object), S_OK);
    auto* connection = static_cast<IadxHostConnection*>(object);
    EXPECT_EQ(connection->module(), nullptr);
    // Before connection there is no module, keyDown passes the key to Word, and OnDisconnection
    // answers S_FALSE.
    EXPECT_TRUE(connection->keyDown(TadxKeyDownEventArgs{}));
    EXPECT_EQ(connection->OnDisconnection(), S_FALSE);

    ASSERT_EQ(connection->OnConnection(nullptr, TadxHostServices{}), S_OK);
    ASSERT_NE(connection->module(), nullptr);
    EXPECT_EQ(connection->module()->AddInName(), u"thing");
    EXPECT_EQ(modulesCreated, 1);
    // Connecting again while connected is refused with E_UNEXPECTED.
    EXPECT_EQ(connection->OnConnection(nullptr, TadxHostServices{}), E_UNEXPECTED);
    connection->module()->OnKeyDown = [](TObject*, TadxKeyDownEventArgs& args) {
        if (args.VirtualKey == 'X') args.Handled = true;
        if (args.VirtualKey == 'E') throw std::runtime_error("dropped");
        if (args.VirtualKey == 'U') throw 42;
    };
    TadxKeyDownEventArgs key;
    key.VirtualKey = 'X';
    // A handled key is kept from Word (false). A handler's exception, whether or not it is a
    // std::exception, is swallowed and the key goes to Word.
    EXPECT_FALSE(connection->keyDown(key));
    key.VirtualKey = 'E';
    EXPECT_TRUE(connection->keyDown(key));
    key.VirtualKey = 'U';
    EXPECT_TRUE(connection->keyDown(key)) << "not a std::exception";
    EXPECT_EQ(connection->OnDisconnection(), S_OK);
    EXPECT_EQ(connection->module(), nullptr);

    makingFails = true;
    // A module that cannot be made fails the connection with E_FAIL and leaves the object
    // unconnected.
    EXPECT_EQ(connection->OnConnection(nullptr, TadxHostServices{}), E_FAIL);
    EXPECT_EQ(connection->module(), nullptr);
    connection->Release();
}

// What escapes making the object or its module comes back as an HRESULT
// with its message: out of memory as E_OUTOFMEMORY, anything else (not only
// std::exception) as E_FAIL, or SELFREG_E_CLASS from unregistering. A
// registration that fails so takes back what the classes before wrote.
TEST_F(AdxComServer, WhatMakingThrowsIsAnHresult) {
    struct Tcase {
        const char* name;
        std::function<void()> fail;
        HRESULT expected;
        std::string message;
        HRESULT unregistered;
    };
    // Each case throws the same way from the object maker, the module maker and the second of two
    // registered classes, and names the HRESULT and message expected. Out of memory stays
    // E_OUTOFMEMORY even when unregistering.
    const Tcase cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, E_OUTOFMEMORY, "std::bad_alloc",
         E_OUTOFMEMORY},
        {"an error", [] { throw std::runtime_error("no object"); }, E_FAIL, "no object",
         SELFREG_E_CLASS},
        {"not a std::exception", [] { throw 42; }, E_FAIL, "an exception of an unknown kind",
         SELFREG_E_CLASS},
    };
    const TadxClassIdentity identity{testClass, u"Test_library.thing", u"thing Object",
                                     u"1.0",    testLibrary,           testInterface};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // noObject's object maker throws, so CreateInstance returns the mapped HRESULT and leaves
        // the out pointer null.
        TadxFactory noObject(
            identity,
            [&](const TadxFactory&) -> TadxAddin* {
                c.fail();
                return nullptr;
            },
            [](const TadxHostServices&) { return std::make_unique<TadxCOMAddInModule>(); });
        void* object = nullptr;
        EXPECT_EQ(noObject.CreateInstance(nullptr, IID_IadxHostConnection, &object), c.expected);
        EXPECT_EQ(object, nullptr);

        // noModule makes its object, so CreateInstance succeeds. The failure surfaces at
        // OnConnection, which leaves no module and keeps the message in connectionFailure.
        TadxFactory noModule(
            identity, [](const TadxFactory& made) -> TadxAddin* { return new TadxAddin(made); },
            [&](const TadxHostServices&) -> std::unique_ptr<TadxCOMAddInModule> {
                c.fail();
                return nullptr;
            });
        ASSERT_EQ(noModule.CreateInstance(nullptr, IID_IadxHostConnection, &object), S_OK);
        auto* connection = static_cast<IadxHostConnection*>(object);
        EXPECT_EQ(connection->OnConnection(nullptr, TadxHostServices{}), c.expected);
        EXPECT_EQ(connection->module(), nullptr);
        EXPECT_EQ(static_cast<TadxAddin*>(connection)->connectionFailure(), c.message);
        connection->Release();

        // The first class registers normally through makeModule, using testInterface as its class
        // id to stay distinct. The second class's failure must take back the first's keys from
        // both roots.
        TadxComServer twoClasses;
        twoClasses.add(std::make_unique<TadxFactory>(
            TadxClassIdentity{testInterface, u"Test_library.first", u"first Object", u"1.0",
                              testLibrary, testInterface},
            [](const TadxFactory& made) -> TadxAddin* { return new TadxAddin(made); },
            [this](const TadxHostServices&) { return makeModule(); }));
        twoClasses.add(std::make_unique<TadxFactory>(
            identity, [](const TadxFactory& made) -> TadxAddin* { return new TadxAddin(made); },
            [&](const TadxHostServices&) -> std::unique_ptr<TadxCOMAddInModule> {
                c.fail();
                return nullptr;
            }));
        TmemoryRegistry written;
        EXPECT_EQ(twoClasses.registerServer(written, library), c.expected);
        EXPECT_EQ(twoClasses.lastError(), c.message);
        EXPECT_TRUE(registryEntries(written, TregistryRoot::classesRoot).empty()) << "taken back";
        EXPECT_TRUE(registryEntries(written, TregistryRoot::localMachine).empty());
        // Unregistering hits the same failure and reports it, with lastError again holding the
        // message.
        EXPECT_EQ(twoClasses.unregisterServer(written), c.unregistered);
        EXPECT_EQ(twoClasses.lastError(), c.message);
    }
}

} // namespace
} // namespace tolvirak::testing
