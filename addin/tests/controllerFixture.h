#pragma once
// The add-in as Word loads it, against the stand-in Word and a manual clock:
// the module with the ribbon controls and command bar that the controller
// reaches, made when Word connects; the controller made in its creation
// handler, kept (as the library keeps it) after the module goes.

#include "addin/controllerU.h"
#include "hosts/wordsim/addinHost.h"
#include "hosts/wordsim/wordSim.h"
#include "platform/automation/standin/outlookSimU.h"
#include "platform/events/eventLoopU.h"
#include "platform/files/tests/testFileSystem.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/shell/shellU.h"
#include "platform/system/systemServicesU.h"
#include "tests/support/temporaryFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolvirak::testing {

// The platform's system services with the library and the temporary folder
// moved to folders of the test.
class TtestSystemServices final : public TsystemServices {
public:
    std::filesystem::path library;
    std::filesystem::path temporary;
    std::vector<std::filesystem::path> fontsAdded;

    std::filesystem::path libraryFileName() override { return library; }
    std::filesystem::path temporaryFolder() override { return temporary; }
    int addFontResource(const std::filesystem::path& fontFile) override {
        fontsAdded.push_back(fontFile);
        return platformSystemServices().addFontResource(fontFile);
    }
    std::vector<std::u16string> fontFamilies() override {
        return platformSystemServices().fontFamilies();
    }
};

// What an add-in under test runs with: the manual clock, the headless
// toolkit, the library's folder, the user's folders and the services over them.
struct TaddinTestServices {
    TaddinTestServices() {
        system.library = library.path() / "Tolvirak_for_office.dll";
        system.temporary = temporary.path();
    }

    TmanualEventLoop loop;
    TcurrentEventLoop currentLoop{loop};
    TheadlessToolkit toolkit;
    TtemporaryFolder library;
    TtemporaryFolder appData;
    TtemporaryFolder temporary;
    TtestFileSystem files{appData.path()};
    TtestSystemServices system;
    TrecordingShellOpener shell;
    ToutlookSim outlook;
};

class ControllerFixture : public ::testing::Test, protected TaddinTestServices {
protected:
    // dictionary: Latin = Persian pairs for the library's "combined.txt".
    explicit ControllerFixture(
        const std::vector<std::pair<std::u16string, std::u16string>>& dictionary = {});
    ~ControllerFixture() override;

    // Word connects the add-in: a new module and, in its creation handler, a
    // new controller (kept in `controller`, the one before it in `abandoned`).
    void connect();
    void disconnect();
    TadxCOMAddInModule& module() { return *host.module(); }
    template <class Tcontrol> Tcontrol& control(std::u16string_view id) {
        return dynamic_cast<Tcontrol&>(*module().FindRibbonControl(id));
    }

    // A new document with the insertion point at caret (its end by default).
    TwordSimDocument& newDocument(std::u16string_view text = {}, int caret = -1);
    std::u16string text() { return word->activeDocument().text(); }
    // Types text key by key with the active layout, through the key path.
    void type(std::u16string_view text) { word->typeText(text); }
    void press(int virtualKey, bool shift = false, bool ctrl = false, bool alt = false);
    int selectionStart() { return word->Selection()->Start(); }
    int selectionEnd() { return word->Selection()->End(); }
    TwordSimDocument& document() { return word->activeDocument(); }

    std::shared_ptr<TwordSim> word = std::make_shared<TwordSim>();
    std::u16string versionFileUrl = u"http://127.0.0.1:9/download/kqzversion.php";
    // Persian's code page on every machine, as the stand-in Word is told.
    int ansiCodePage = 1256;
    TwordSimAddinHost host;
    std::unique_ptr<TTolvirakForWord> controller;
    std::vector<std::unique_ptr<TTolvirakForWord>> abandoned;
    TadxCommandBar* commandBar = nullptr;
};

} // namespace tolvirak::testing
