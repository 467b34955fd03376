/*
 * Drives the controller through the fixture, against a local HTTP server for the version check and
 * the manual clock for its timers. The tests cover the state right after creation, the library
 * folder, and how the automatic conversion switch interacts with the digit and sign options. They
 * also cover the timing of the update check and what stays running after a disconnection, a
 * reconnection or a failed creation. Scripted modal users close each dialog, and matching
 * component counts show that the form was freed.
 */
#include "addin/tests/controllerFixture.h"
#include "platform/forms/controlsU.h"
#include "platform/http/tests/testHttpServer.h"
#include "platform/locale/decimalSeparatorU.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::ControllerFixture;
using testing::ThttpTestServer;

// Its first line, 1.2, is the version the update form then shows, newer than the current 1.1.
const std::string newerReply = "1.2\r\n7\r\nnotes\r\nhttp://d.example/\r\nhttp://i.example/\r\n";

class Controller : public ControllerFixture {
protected:
    // Holds the decimal separator at a full stop for the whole test while version numbers such as
    // 1.2 are read.
    TscopedDecimalSeparator fullStop{u"."};
    ThttpTestServer server;

    // Set before `connect`, because the creation handler reads `versionFileUrl` only when it
    // builds the controller.
    Controller() { versionFileUrl = server.url("/download/kqzversion.php"); }

    // A missing label yields a placeholder caption, so the assertion fails with readable text
    // instead of dereferencing null.
    std::u16string labelCaption(TForm& form, const char* name) {
        auto* label = dynamic_cast<TLabel*>(form.FindComponent(name));
        return label ? label->Caption() : u"<no label>";
    }
};

TEST_F(Controller, IsMadeBeforeWordIsConnected) {
    connect();
    ASSERT_TRUE(controller);
    // Only the framework asked whether Word has the ribbon; the controller
    // touched nothing of Word.
    EXPECT_EQ(word->callLog(), std::vector<std::string>{"Application.Version"});
    EXPECT_FALSE(controller->automaticConversion());
    EXPECT_FALSE(controller->farsiNumbers());
    EXPECT_FALSE(controller->farsiSigns());
    EXPECT_EQ(controller->recordedSpaceDownStart(), -1);
    ASSERT_NE(controller->typingTimer(), nullptr);
    EXPECT_FALSE(controller->typingTimer()->Enabled());
    // The typing timer exists from creation but starts disabled at 100 ms.
    EXPECT_EQ(controller->typingTimer()->Interval(), 100);
    ASSERT_TRUE(controller->updates().delayTimer);
    EXPECT_TRUE(controller->updates().delayTimer->Enabled());
    // The update check is already armed for 12000 ms, which is why later tests advance the clock
    // to 11999 and then 1 more.
    EXPECT_EQ(controller->updates().delayTimer->Interval(), 12000);
    EXPECT_EQ(controller->updates().currentPublicVersion, 1.1);
    EXPECT_EQ(system.fontsAdded,
              std::vector<std::filesystem::path>{library.path() / "IranNastaliq.ttf"});
    EXPECT_TRUE(module().shownErrorBoxes().empty());
}

TEST_F(Controller, LibraryFolderEndsInASeparatorWhateverItsLength) {
    connect();
    const std::u16string separator(1, std::filesystem::path::preferred_separator);
    EXPECT_EQ(controller->getDllDirectory(), library.path().u16string() + separator);
    // Three 120-letter folders make the path longer than the classic 260-character Windows limit.
    const std::filesystem::path deep =
        library.path() / std::string(120, 'a') / std::string(120, 'b') / std::string(120, 'c');
    // Changed after connecting; the expected result shows the folder is read anew on each call.
    system.library = deep / "Tolvirak_for_office.dll";
    EXPECT_EQ(controller->getDllDirectory(), deep.u16string() + separator);
}

TEST_F(Controller, SwitchingAutomaticConversionOnAndOff) {
    connect();
    newDocument(u"salam");
    auto& button = control<TadxRibbonButton>(u"automaticConversionRibbonButton");
    auto& digits = control<TadxRibbonCheckBox>(u"typeInFarsiNumbersCheckbox");
    auto& signs = control<TadxRibbonCheckBox>(u"typeInFarsiSignsCheckbox");
    // Signs are switched on first, so the test can show that switching off keeps them.
    ASSERT_TRUE(signs.userClicks()); // Persian signs on, by the user
    ASSERT_TRUE(controller->farsiSigns());

    EXPECT_TRUE(controller->toggleAutomaticConversion());
    EXPECT_EQ(button.Caption(), stopAutomaticConversionCaption);
    EXPECT_EQ(button.ImageIndex(), 4);
    EXPECT_EQ(commandBar->Controls(0)->Caption(), stopAutomaticConversionCaption);
    EXPECT_TRUE(controller->farsiNumbers());
    EXPECT_TRUE(digits.Pressed());
    EXPECT_TRUE(document().paragraphIsRightToLeft(0));

    // Switching off clears the digits the switch turned on but leaves the user's signs and the
    // document's direction alone.
    EXPECT_FALSE(controller->toggleAutomaticConversion());
    EXPECT_EQ(button.Caption(), startAutomaticConversionCaption);
    EXPECT_EQ(button.ImageIndex(), 0);
    EXPECT_EQ(commandBar->Controls(0)->Caption(), startAutomaticConversionCaption);
    EXPECT_FALSE(controller->farsiNumbers());
    EXPECT_FALSE(digits.Pressed());
    EXPECT_TRUE(controller->farsiSigns());
    EXPECT_TRUE(signs.Pressed());
    EXPECT_TRUE(document().paragraphIsRightToLeft(0)); // off changes nothing in the document
}

TEST_F(Controller, DigitsSwitchedOnBeforeAreOffAfterTheSwitchGoesOnAndOff) {
    connect();
    newDocument();
    auto& digits = control<TadxRibbonCheckBox>(u"typeInFarsiNumbersCheckbox");
    ASSERT_TRUE(digits.userClicks());
    EXPECT_TRUE(controller->farsiNumbers());
    auto& toggle = control<TadxRibbonButton>(u"automaticConversionRibbonButton");
    ASSERT_TRUE(toggle.userClicks());
    ASSERT_TRUE(toggle.userClicks());
    EXPECT_FALSE(controller->farsiNumbers());
    EXPECT_FALSE(digits.Pressed());
}

TEST_F(Controller, TheCheckBoxItselfIsLeftAsTheUserSetIt) {
    connect();
    auto& digits = control<TadxRibbonCheckBox>(u"typeInFarsiNumbersCheckbox");
    // With true as the second argument the controller changes its option but not the box; with
    // false it presses the box itself.
    controller->setTypeInFarsiNumbers(true, true);
    EXPECT_TRUE(controller->farsiNumbers());
    EXPECT_FALSE(digits.Pressed()); // the click has set it; the controller does not
    controller->setTypeInFarsiSigns(true, false);
    EXPECT_TRUE(control<TadxRibbonCheckBox>(u"typeInFarsiSignsCheckbox").Pressed());
}

TEST_F(Controller, SwitchWithoutADocumentFailsAfterTheOptionsChanged) {
    connect();
    // With no document open the switch throws, but only after the options and the button image
    // have already changed.
    EXPECT_THROW(controller->toggleAutomaticConversion(), EwordCallRefused);
    EXPECT_TRUE(controller->automaticConversion());
    EXPECT_TRUE(controller->farsiNumbers());
    EXPECT_EQ(control<TadxRibbonButton>(u"automaticConversionRibbonButton").ImageIndex(), 4);
}

TEST_F(Controller, ANewerVersionShowsTheButtonForGood) {
    server.setReply({.body = newerReply});
    connect();
    auto& button = control<TadxRibbonButton>(u"newVersionAvailableButton");
    // One millisecond short of the 12000 ms delay nothing has been asked yet; the next millisecond
    // sends exactly one request.
    loop.advance(11999);
    EXPECT_FALSE(button.Visible());
    loop.advance(1);
    EXPECT_EQ(server.requestTargets().size(), 1u);
    EXPECT_TRUE(button.Visible());

    std::u16string name;
    const int components = module().ComponentCount();
    toolkit.addModalUser(
        TscriptedUser()
            .look([&](TForm& form) { name = labelCaption(form, "nameAndVersionLabel"); })
            .closeWindow());
    controller->showUpdateForm();
    EXPECT_NE(name.find(u"Tolvirak For MS Word"), std::u16string::npos);
    EXPECT_NE(name.find(u"1.2"), std::u16string::npos);
    EXPECT_TRUE(button.Visible());
    // An equal component count shows the update form was removed from the module after closing.
    EXPECT_EQ(module().ComponentCount(), components); // the form is freed
}

TEST_F(Controller, NothingOfAFreedModuleIsReachedByItsTimers) {
    server.setReply({.body = newerReply});
    connect();
    newDocument(u"salam");
    controller->toggleAutomaticConversion();
    type(u"salam ");
    disconnect();
    EXPECT_FALSE(controller->moduleIsAlive());
    EXPECT_EQ(controller->typingTimer(), nullptr);
    EXPECT_EQ(loop.runningTimers(), 0u);
    word->clearCallLog();
    // 20000 ms is well past the 12000 ms check, so an empty request list shows the timer died with
    // the module.
    loop.advance(20000);
    EXPECT_TRUE(server.requestTargets().empty());
    EXPECT_TRUE(word->callLog().empty());
    // A report arriving after disconnection must return without touching the freed module.
    controller->showNewVersionAvailableButton(nullptr); // a late report reaches nothing
}

TEST_F(Controller, AReconnectionMakesANewControllerAndTheOldOneStaysQuiet) {
    server.setReply({.body = newerReply});
    connect();
    TTolvirakForWord* first = controller.get();
    disconnect();
    connect();
    ASSERT_NE(controller.get(), first);
    ASSERT_EQ(abandoned.size(), 1u);
    EXPECT_FALSE(abandoned[0]->moduleIsAlive());
    // Exactly the new controller's delay; the abandoned one would have asked too if its timer
    // still ran.
    loop.advance(12000);
    EXPECT_EQ(server.requestTargets().size(), 1u); // only the new controller asks
    EXPECT_TRUE(control<TadxRibbonButton>(u"newVersionAvailableButton").Visible());
}

TEST_F(Controller, AFailedCreationLeavesNothingRunning) {
    server.setReply({.body = newerReply});
    // Without hash.txt the controller's constructor fails, so OnCreate never assigns `controller`
    // and only the error box remains.
    std::filesystem::remove(library.path() / "hash.txt");
    connect();
    EXPECT_FALSE(controller);
    ASSERT_EQ(module().shownErrorBoxes().size(), 1u);
    EXPECT_NE(module().shownErrorBoxes()[0].find(u"hash.txt"), std::u16string::npos);
    EXPECT_EQ(loop.runningTimers(), 0u);
    loop.advance(20000);
    EXPECT_TRUE(server.requestTargets().empty());
}

TEST_F(Controller, TheShippedFontBesideTheLibraryServesTheCalligraphy) {
    // The font is copied beside the library, the folder from which the controller registers it.
    std::filesystem::copy_file(std::filesystem::path(TOLVIRAK_DATA_DIR) / "IranNastaliq.ttf",
                               library.path() / "IranNastaliq.ttf");
    connect();
    newDocument(u"salam");
    word->userSelect(0, 5);
    controller->setTextFontToNastaliq();
    EXPECT_EQ(document().characterFormat(0).fontName, u"IranNastaliq");
    EXPECT_GE(document().characterFormat(0).size, 14.0F);
    EXPECT_EQ(toolkit.shownForms().size(), 0u); // no message box
}

TEST_F(Controller, DialogsOpenWithTheirArguments) {
    connect();
    std::u16string version;
    toolkit.addModalUser(
        TscriptedUser()
            .look([&](TForm& form) { version = labelCaption(form, "versionLabel"); })
            .click("Button1"));
    const int components = module().ComponentCount();
    controller->showAboutForm();
    EXPECT_EQ(version, u"نگارش: 1.1");
    EXPECT_EQ(module().ComponentCount(), components);

    toolkit.addModalUser(TscriptedUser().closeWindow());
    controller->showHelpForm();
    ASSERT_EQ(toolkit.navigations().size(), 1u);
    // The help page is looked up under the library's folder.
    EXPECT_EQ(std::filesystem::path(toolkit.navigations()[0].location),
              library.path() / "help" / "help.html");
    EXPECT_EQ(module().ComponentCount(), components);
    // Zero left means each scripted user was consumed by exactly one dialog.
    EXPECT_EQ(toolkit.modalUsersLeft(), 0u);
}

} // namespace
} // namespace tolvirak
