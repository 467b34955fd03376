// The host as Word: it finds the add-in through the registry, loads the
// built library and types into it.
#include "addin/Tolvirak_for_office_TLB.h"
#include "addinFramework/adxComServerU.h"
#include "hosts/wordsim/host/registerServerU.h"
#include "hosts/wordsim/host/registeredAddinU.h"
#include "hosts/wordsim/host/wordHostU.h"
#include "platform/registry/tests/registryTestSupport.h"
#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"

#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <gnu/libc-version.h>
#include <gtest/gtest.h>
#include <sstream>

namespace tolvirak::testing {
namespace {

const std::filesystem::path builtLibrary{TOLVIRAK_LIBRARY_FILE};
// The class's InprocServer32 key, which the failure cases overwrite to point the class at other
// files.
const std::u16string serverKey = u"CLSID\\{6684C5EE-F2E2-4049-855E-78759067FF5D}\\InprocServer32";

struct Tresult {
    int status;
    std::string output;
    std::string errors;
};

class RegisteredAddin : public ::testing::Test {
protected:
    // Registers through the tool as a user would. An ASSERT that fails in this helper returns from
    // the helper only, so the caller continues after it.
    void registerLibrary() {
        std::ostringstream out;
        std::ostringstream err;
        ASSERT_EQ(runRegisterServer({builtLibrary.string()}, out, err), registerServerDone)
            << err.str();
    }
    // Runs the Word host on the given input with the registered-add-in loader and returns its
    // status and streams.
    Tresult run(const std::vector<std::string>& arguments, const std::string& input) {
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        const int status = runWordHost(arguments, loader, {in, false, out, err});
        return {status, out.str(), err.str()};
    }

    TtestRegistryPlace registryPlace;
    TtemporaryFolder temporary;
    // TMPDIR points at an empty folder for the test, so its listing shows whether the host or the
    // library left files behind.
    TscopedEnvironment tmpdir{"TMPDIR", temporary.path().string()};
    // The loader reads platformRegistry(), the same registry that registerLibrary writes in this
    // test's place.
    TregisteredAddinLoader loader{platformRegistry(), std::u16string(tolvirakProgramId)};
};

// The library converts with the data placed beside it, shows its dialogs
// through the host's toolkit, and leaves the run's folders and the
// environment as they were.
TEST_F(RegisteredAddin, TheRegisteredLibraryConvertsATypedSentence) {
    registerLibrary();
    // The loader sets XDG_DATA_HOME while the add-in lives. Comparing it after the run checks that
    // it was put back, including the case where it was unset.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string dataHomeBefore = dataHome ? dataHome : "(unset)";

    // The calligraphy finds the font that the library added among Word's.
    const Tresult result = run({}, "salam, chetori? man khoobam\n"
                                   ":click adxRibbonButton6B8ADAA8E2C1414AACD561FB6C8DB25A\n"
                                   ":select end end\n:click خطاطی\n");
    // Dialogs the library shows through the host's toolkit are reported on errors, so they are
    // checked there beside a successful status.
    EXPECT_EQ(result.status, wordHostDone) << result.errors;
    EXPECT_EQ(result.output, "سلام، چطوری؟ "
                             "من خوبم\n");
    EXPECT_NE(result.errors.find("showed the dialog \"درباره"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find("saying \"Tolvirak:  No text is selected."), std::string::npos)
        << result.errors;
    EXPECT_EQ(temporary.listing(), "");
    dataHome = std::getenv("XDG_DATA_HOME");
    EXPECT_EQ(dataHome ? dataHome : "(unset)", dataHomeBefore);

    // Loaded again in the same process: a new object of the kept library.
    EXPECT_EQ(run({"--no-automatic"}, "salam\n").output, "salam\n");
}

// What Word would not find gives a message that names the key or the file.
TEST_F(RegisteredAddin, WhatIsMissingIsNamed) {
    auto& registry = platformRegistry();
    // The C library: loadable, and without the exports of a server.
    Dl_info libc{};
    // dladdr on a libc function's address gives the file of the C library, a real shared object
    // with no DllGetClassObject.
    ASSERT_NE(dladdr(reinterpret_cast<void*>(&gnu_get_libc_version), &libc), 0);
    const std::u16string addInKey = officeAddInKey(u"Word", tolvirakProgramId);
    // A path inside the empty temporary folder, so it does not exist.
    const std::string missing = (temporary.path() / "missing.so").string();
    struct Tcase {
        const char* what;
        std::function<void()> change;
        std::string message;
    } cases[] = {
        {"nothing registered", [&] { registry.deleteTree(TregistryRoot::localMachine, addInKey); },
         "no add-in Tolvirak_for_office.tolvirak is registered for Word: neither "
         "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Office\\Word\\AddIns\\Tolvirak_for_office."
         "tolvirak nor HKEY_CURRENT_USER\\"},
        {"not loaded at start",
         [&] {
             registry.setValue(TregistryRoot::localMachine, addInKey, u"LoadBehavior",
                               std::uint32_t{2});
         },
         "is not loaded when Word starts: its LoadBehavior is not 3"},
        {"no class", [&] { registry.deleteTree(TregistryRoot::classesRoot, tolvirakProgramId); },
         "HKEY_CLASSES_ROOT\\Tolvirak_for_office.tolvirak\\Clsid has no default value"},
        {"no library",
         [&] {
             registry.setValue(TregistryRoot::classesRoot, serverKey, u"", *decodeUtf8(missing));
         },
         "the library " + missing + " that HKEY_CLASSES_ROOT\\" + encodeUtf8(serverKey) +
             " names does not exist"},
        {"not a library",
         [&] {
             // hash.txt exists beside the built library but is no shared library, so the existence
             // check passes and loading fails.
             registry.setValue(TregistryRoot::classesRoot, serverKey, u"",
                               (builtLibrary.parent_path() / "hash.txt").u16string());
         },
         "Cannot load the library"},
        {"no export",
         [&] {
             registry.setValue(TregistryRoot::classesRoot, serverKey, u"",
                               std::filesystem::path(libc.dli_fname).u16string());
         },
         "exports no DllGetClassObject"},
    };
    // Each case registers afresh first, which undoes the previous case's change, so exactly one
    // thing is wrong per run. Every case must give the failed status, the host's prefix, no output
    // and no leftover files.
    for (const auto& [what, change, message] : cases) {
        SCOPED_TRACE(what);
        registerLibrary();
        change();
        const Tresult result = run({}, "salam\n");
        EXPECT_EQ(result.status, wordHostFailed);
        EXPECT_TRUE(result.errors.starts_with("tolvirak-word: ")) << result.errors;
        EXPECT_NE(result.errors.find(message), std::string::npos) << result.errors;
        EXPECT_EQ(result.output, "");
        EXPECT_EQ(temporary.listing(), "");
    }
}

} // namespace
} // namespace tolvirak::testing
