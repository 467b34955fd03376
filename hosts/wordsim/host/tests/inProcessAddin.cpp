/*
 * Builds an add-in loader that links the add-in's module directly instead of loading a library.
 * createInProcessAddinLoader returns a loader whose load checks that the library folder exists and
 * then builds a TinProcessAddin. That object gives the module several services: a file system with
 * the run's local application data, system services that report a library file inside the folder
 * and the run's temporary folder, the host's toolkit, a recording shell and the Outlook
 * simulation. It hands construction of the module to a TadxAddinConnection, to which connect,
 * keyDown, module and disconnect are forwarded.
 */
#include "hosts/wordsim/host/tests/inProcessAddin.h"

#include "addin/Tolvirak_for_office_IMPL.h"
#include "hosts/wordsim/host/closingToolkitU.h"
#include "platform/automation/standin/outlookSimU.h"
#include "platform/shell/shellU.h"
#include "platform/system/systemServicesU.h"

#include <stdexcept>

namespace tolvirak::testing {
namespace {

// The platform's file system with the run's folder as local application data.
class TrunFileSystem final : public TforwardingFileSystem {
public:
    // Calls go to the platform's file system except for the local application data folder, which
    // is the run's; mapFile calls the platform directly.
    explicit TrunFileSystem(std::filesystem::path appData)
        : TforwardingFileSystem(platformFileSystem()), appData(std::move(appData)) {}
    std::shared_ptr<const TfileBytes> mapFile(const std::filesystem::path& path) override {
        return platformFileSystem().mapFile(path);
    }
    std::filesystem::path localAppDataDirectory() override { return appData; }

private:
    std::filesystem::path appData;
};

// The platform's fonts; the library's file name and the temporary folder
// are the run's.
class TrunSystemServices final : public TsystemServices {
public:
    TrunSystemServices(std::filesystem::path library, std::filesystem::path temporary)
        : library(std::move(library)), temporary(std::move(temporary)) {}
    // A name inside libraryFolder, so the files the module looks for beside its library are found
    // in that folder.
    std::filesystem::path libraryFileName() override { return library; }
    std::filesystem::path temporaryFolder() override { return temporary; }
    int addFontResource(const std::filesystem::path& fontFile) override {
        return platformSystemServices().addFontResource(fontFile);
    }
    std::vector<std::u16string> fontFamilies() override {
        return platformSystemServices().fontFamilies();
    }

private:
    std::filesystem::path library;
    std::filesystem::path temporary;
};

class TinProcessAddin final : public TloadedAddin {
public:
    // Members are built in declaration order with connection last, so the lambda's captured this
    // sees files, system, toolkit and ansiCodePage ready. The lambda also reads word, which stays
    // null until connect assigns it.
    TinProcessAddin(const std::filesystem::path& libraryFolder,
                    const TaddinEnvironment& environment)
        : files(environment.localAppData),
          system(libraryFolder / "Tolvirak_for_office", environment.temporaryFolder),
          toolkit(environment.dialogShown), ansiCodePage(environment.ansiCodePage),
          connection([this] {
              // No update check: the version file's address is no URL.
              return createAddInModule(
                  TaddInServices{&toolkit, TTolvirakPlatform{files, system, word->keyboardLayouts(),
                                                             shell, outlook, u"", ansiCodePage}});
          }) {}

    // Disconnects before any member of this object is destroyed.
    ~TinProcessAddin() override { disconnect(); }

    void connect(std::shared_ptr<TwordSim> connected) override {
        // word is set before the connection is told to connect, since the module factory reads it.
        word = std::move(connected);
        connection.connect(word);
    }
    void disconnect() override { connection.disconnect(); }
    bool keyDown(const TadxKeyDownEventArgs& args) override { return connection.keyDown(args); }
    TadxCOMAddInModule* module() const override { return connection.module(); }

private:
    TrunFileSystem files;
    TrunSystemServices system;
    TclosingToolkit toolkit;
    // Links are recorded, never opened; mail goes to the stand-in Outlook.
    TrecordingShellOpener shell;
    ToutlookSim outlook;
    int ansiCodePage;
    std::shared_ptr<TwordSim> word;
    TadxAddinConnection connection;
};

class TinProcessAddinLoader final : public TaddinLoader {
public:
    explicit TinProcessAddinLoader(std::filesystem::path libraryFolder)
        : libraryFolder(std::move(libraryFolder)) {}

    std::unique_ptr<TloadedAddin> load(const TaddinEnvironment& environment) override {
        // A missing folder is reported before anything is built, and the message names the folder.
        if (!platformFileSystem().directoryExists(libraryFolder)) {
            throw std::runtime_error("the add-in's folder " + displayPath(libraryFolder) +
                                     " does not exist");
        }
        return std::make_unique<TinProcessAddin>(libraryFolder, environment);
    }

private:
    std::filesystem::path libraryFolder;
};

} // namespace

std::unique_ptr<TaddinLoader> createInProcessAddinLoader(std::filesystem::path libraryFolder) {
    return std::make_unique<TinProcessAddinLoader>(std::move(libraryFolder));
}

} // namespace tolvirak::testing
