/*
 * Tests the registration tool against the built library, with each test's registry kept in its own
 * TtestRegistryPlace. One test seeds unrelated machine and class entries, registers and then
 * unregisters, and checks that the registry ends equal to its earlier snapshot. Another runs a
 * table of bad command lines and unloadable files, then makes machine writes fail and checks the
 * E_FAIL report. Off Windows, a third breaks the registry file in three ways and checks that the
 * registry layer's message follows the HRESULT.
 */
#include "addin/Tolvirak_for_office_TLB.h"
#include "addinFramework/adxComServerU.h"
#include "hosts/wordsim/host/registerServerU.h"
#include "platform/registry/tests/registryTestSupport.h"
#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace tolvirak::testing {
namespace {

// Path of the library under test, given by the build as TOLVIRAK_LIBRARY_FILE.
const std::filesystem::path builtLibrary{TOLVIRAK_LIBRARY_FILE};

struct Tresult {
    int status;
    std::string output;
    std::string errors;
};

// Runs the tool in the same process and captures its status and both streams.
Tresult runTool(const std::vector<std::string>& arguments) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = runRegisterServer(arguments, out, err);
    return {status, out.str(), err.str()};
}

// Every value of the roots that registering writes.
std::vector<TregistryEntry> machineAndClasses() {
    // The snapshot is compared as a whole, so an entry added, removed or changed in either root
    // makes the two lists differ.
    auto entries = registryEntries(platformRegistry(), TregistryRoot::localMachine);
    const auto classes = registryEntries(platformRegistry(), TregistryRoot::classesRoot);
    entries.insert(entries.end(), classes.begin(), classes.end());
    return entries;
}

class RegisterServer : public ::testing::Test {
protected:
    TtestRegistryPlace registryPlace;
};

// A registry as a machine with Word has it: registering adds the library's
// entries beside what is there, and unregistering takes exactly them away.
TEST_F(RegisterServer, RegisterThenUnregisterLeavesTheRegistryAsBefore) {
    // Entries that belong to other software: unregistering must leave them, so the final
    // comparison catches any removal of keys the library did not write.
    auto& registry = platformRegistry();
    const std::u16string otherAddIn = officeAddInKey(u"Word", u"Other.addin");
    registry.setValue(TregistryRoot::localMachine, otherAddIn, u"LoadBehavior", std::uint32_t{3});
    // The system's profiles folder, which the user's folders are found from.
    registry.setValue(TregistryRoot::localMachine,
                      u"Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList",
                      u"ProfilesDirectory", u"C:\\users");
    registry.setValue(TregistryRoot::classesRoot,
                      u"CLSID\\{00000000-0000-0000-0000-000000000001}\\InprocServer32", u"",
                      u"other.dll");
    registry.setValue(TregistryRoot::classesRoot,
                      u"Interface\\{00000000-0000-0000-0000-000000000002}\\ProxyStubClsid32", u"",
                      u"{00020424-0000-0000-C000-000000000046}");
    registry.setValue(TregistryRoot::classesRoot,
                      u"TypeLib\\{00000000-0000-0000-0000-000000000003}\\1.0", u"",
                      u"Other library");
    const auto before = machineAndClasses();

    const Tresult registered = runTool({builtLibrary.string()});
    ASSERT_EQ(registered.status, registerServerDone) << registered.errors;
    EXPECT_NE(registered.output.find("tolvirak-register: registered "), std::string::npos);
    EXPECT_NE(registered.output.find("(DllRegisterServer: 0x00000000 (S_OK))"), std::string::npos)
        << registered.output;
    // equivalent compares files rather than spellings, so a registered path written differently
    // from builtLibrary still passes.
    const auto library =
        registry.readValue(TregistryRoot::classesRoot,
                           u"CLSID\\" + guidToString(CLASS_tolvirak) + u"\\InprocServer32", u"");
    ASSERT_TRUE(library);
    EXPECT_TRUE(std::filesystem::equivalent(std::get<std::u16string>(*library), builtLibrary));
    // The Word add-in key is written machine-wide with LoadBehavior 3, the value the
    // registered-add-in loader requires.
    EXPECT_EQ(registry.readValue(TregistryRoot::localMachine,
                                 officeAddInKey(u"Word", tolvirakProgramId), u"LoadBehavior"),
              TregistryValue(std::uint32_t{3}));

    const Tresult unregistered = runTool({"--unregister", builtLibrary.string()});
    ASSERT_EQ(unregistered.status, registerServerDone) << unregistered.errors;
    EXPECT_NE(unregistered.output.find("unregistered "), std::string::npos);
    // Equality shows that unregistering removed exactly what registering added and left the seeded
    // entries.
    EXPECT_EQ(machineAndClasses(), before);
}

TEST_F(RegisterServer, FailuresAreReportedWithTheirCause) {
    TtemporaryFolder folder;
    const auto notALibrary = folder.write("notALibrary.dll", "no library");
    // Load failures give status 1 and name their cause; command-line errors give 2 before any
    // library is touched, whatever the named files are.
    struct Tcase {
        std::vector<std::string> arguments;
        int status;
        std::string message;
    } cases[] = {
        {{(folder.path() / "missing.dll").string()}, registerServerFailed, "missing.dll"},
        {{notALibrary.string()}, registerServerFailed, "Cannot load the library"},
        {{}, registerServerUsage, "give one library"},
        {{"a.dll", "b.dll"}, registerServerUsage, "give one library"},
        {{"--bogus", "a.dll"}, registerServerUsage, "unknown option \"--bogus\""},
    };
    for (const auto& [arguments, status, message] : cases) {
        SCOPED_TRACE(message);
        const Tresult result = runTool(arguments);
        EXPECT_EQ(result.status, status);
        EXPECT_NE(result.errors.find("tolvirak-register: "), std::string::npos);
        EXPECT_NE(result.errors.find(message), std::string::npos) << result.errors;
        // No case writes to output; every message goes to errors with the tool's prefix.
        EXPECT_EQ(result.output, "");
    }

    // The library refuses: its HRESULT is shown, and nothing is written.
    registryPlace.makeMachineWritesFail();
    const Tresult refused = runTool({builtLibrary.string()});
    EXPECT_EQ(refused.status, registerServerFailed);
    EXPECT_NE(refused.errors.find("DllRegisterServer of "), std::string::npos);
    EXPECT_NE(refused.errors.find("failed with 0x80004005 (E_FAIL)"), std::string::npos)
        << refused.errors;
    // With no entries seeded in this test, an empty classes root shows that the failed call left
    // no partial registration there.
    EXPECT_TRUE(registryEntries(platformRegistry(), TregistryRoot::classesRoot).empty());

    EXPECT_EQ(runTool({"--help"}).status, registerServerDone);
}

#ifndef _WIN32
// A registry file that the library cannot use: the tool shows the registry
// layer's message, which names the file (and the damaged line), beside the
// HRESULT.
TEST_F(RegisterServer, RegistryFileFailuresAreShownWithTheRegistrysMessage) {
    namespace fs = std::filesystem;
    TtemporaryFolder folder;
    const auto file = folder.path() / "registry.txt";
    // The registry file is chosen through this variable for the test's duration, so each case acts
    // on a file in the temporary folder.
    TscopedEnvironment place("TOLVIRAK_REGISTRY_FILE", file.string());
    const struct {
        const char* what;
        std::function<void()> make;
        std::string message;
    } cases[] = {
        {"damaged", [&] { folder.write(file, "Tolvirak registry 1\nbogus\n"); },
         "registry.txt\" is damaged at line 2"},
        {"read-only",
         [&] {
             // An empty file that exists but has every write permission removed.
             folder.write(file, "");
             fs::permissions(file,
                             fs::perms::owner_write | fs::perms::group_write |
                                 fs::perms::others_write,
                             fs::perm_options::remove);
         },
         "Cannot write the registry"},
        {"a folder in its place", [&] { fs::create_directory(file); }, "Cannot write the registry"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        const Tresult refused = runTool({builtLibrary.string()});
        EXPECT_EQ(refused.status, registerServerFailed);
        EXPECT_NE(refused.errors.find("failed with 0x80004005 (E_FAIL): "), std::string::npos)
            << refused.errors;
        EXPECT_NE(refused.errors.find(c.message), std::string::npos) << refused.errors;
        EXPECT_NE(refused.errors.find("registry.txt"), std::string::npos) << refused.errors;
        // Only a regular file had its permissions changed; write permission is given back before
        // the path is removed, so the next case starts with nothing there.
        if (fs::is_regular_file(file)) {
            fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
        }
        fs::remove_all(file);
    }
}
#endif

} // namespace
} // namespace tolvirak::testing
