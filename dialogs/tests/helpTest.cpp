/*
 * Checks the help dialog on a headless toolkit that records each browser navigation and each shown
 * form, and that replays a queued scripted user inside every modal loop. Each test queues its user
 * before calling launchHelpDialog, because the loop runs that user and returns only once the user
 * has closed the dialog. The tests cover the designed layout, the page path built from the library
 * folder, the three ways to close, and the page shipped under the data directory.
 */
#include "dialogs/helpU.h"
#include "platform/files/fileSystemU.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "tests/support/temporaryFolder.h"

#include <gtest/gtest.h>
#include <memory>

namespace tolvirak {
namespace {

class HelpWindowTest : public ::testing::Test {
protected:
    // Every character is 7 px wide and 15 px high, so any size that comes from measured text is
    // predictable.
    TfixedWidthTextMeasurer measurer{7, 15};
    TheadlessToolkit toolkit{measurer};
    // The owner is null, so only the unique_ptr frees this form.
    std::unique_ptr<ThelpForm> form = std::make_unique<ThelpForm>(nullptr, toolkit);
    testing::TtemporaryFolder libraryFolder;
};

TEST_F(HelpWindowTest, FormHasItsControlsAtTheirPlaces) {
    EXPECT_EQ(form->Name(), "helpForm");
    EXPECT_EQ(form->Caption(), u"راهنما");
    EXPECT_EQ(form->ClientWidth(), 748);
    EXPECT_EQ(form->ClientHeight(), 613);
    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsDialog);
    EXPECT_FALSE(form->isResizable());
    EXPECT_TRUE(form->hasCloseBox());
    EXPECT_FALSE(form->BorderIcons().biMinimize);
    EXPECT_FALSE(form->BorderIcons().biMaximize);
    EXPECT_EQ(form->Color(), clWhite);
    EXPECT_EQ(form->BiDiMode(), TBiDiMode::bdRightToLeft);
    EXPECT_EQ(form->Position(), TPosition::poScreenCenter);
    EXPECT_EQ(form->Font().Name, u"Tahoma");
    EXPECT_EQ(form->Font().pixelHeight(), 11);

    // FindComponent by name must give back the same object as the member, so the designed name and
    // the field stay in step.
    EXPECT_EQ(form->FindComponent("helpWebBrowser"), form->helpWebBrowser);
    EXPECT_EQ(form->helpWebBrowser->Align(), TAlign::alTop);
    EXPECT_EQ(form->helpWebBrowser->Left(), 0);
    EXPECT_EQ(form->helpWebBrowser->Top(), 0);
    EXPECT_EQ(form->helpWebBrowser->Width(), 748);
    EXPECT_EQ(form->helpWebBrowser->Height(), 559);
    EXPECT_EQ(form->helpWebBrowser->TabOrder(), 1);
    // Nothing has been navigated before launch.
    EXPECT_TRUE(form->helpWebBrowser->LocationURL().empty());

    EXPECT_EQ(form->FindComponent("returnButton"), form->returnButton);
    EXPECT_EQ(form->returnButton->Caption(), u"بازگشت");
    EXPECT_EQ(form->returnButton->Left(), 352);
    EXPECT_EQ(form->returnButton->Top(), 580);
    EXPECT_EQ(form->returnButton->Width(), 75);
    EXPECT_EQ(form->returnButton->Height(), 25);
    EXPECT_EQ(form->returnButton->TabOrder(), 0);
    EXPECT_EQ(form->returnButton->ModalResult(), 11);
    // The return button starts with the focus, so the Enter closing below presses it.
    EXPECT_EQ(form->ActiveControl(), form->returnButton);
}

TEST_F(HelpWindowTest, ShowsThePageOfTheLibraryFolderAsAPlainPath) {
    const std::u16string separator = platformPathSeparator();
    // The page is put at help/help.html under the folder, so the navigation finds a file that
    // exists.
    libraryFolder.write(std::filesystem::path("help") / "help.html", "<html dir=\"rtl\"></html>");
    toolkit.addModalUser(TscriptedUser()
                             .look([](TForm& shown) {
                                 auto& help = dynamic_cast<ThelpForm&>(shown);
                                 // Once shown, the browser is 465 px high rather than the designed
                                 // 559, while its width and top stay the same.
                                 EXPECT_EQ(help.helpWebBrowser->Height(), 465);
                                 EXPECT_EQ(help.helpWebBrowser->Width(), 748);
                                 EXPECT_EQ(help.helpWebBrowser->Top(), 0);
                                 // Centred on the 1920 x 1040 screen, 3 px frame, 26 px title.
                                 EXPECT_EQ(help.Left(), (1920 - 754) / 2);
                                 // (1920 − 754) / 2 = 583 and (1040 − 642) / 2 = 199.
                                 EXPECT_EQ(help.Top(), (1040 - 642) / 2);
                             })
                             .click("returnButton"));

    // The folder path already ends in a separator, and the page path is appended to it without
    // adding another.
    form->launchHelpDialog(libraryFolder.withSeparator());

    // A plain file path with no URL scheme: the folder with its separator, then help, a separator
    // and help.html.
    const std::u16string page = libraryFolder.withSeparator() + u"help" + separator + u"help.html";
    ASSERT_EQ(toolkit.navigations().size(), 1u);
    EXPECT_EQ(toolkit.navigations()[0].browser, "helpWebBrowser");
    EXPECT_EQ(toolkit.navigations()[0].location, page);
    // fileExists records whether the file was there when the navigation happened.
    EXPECT_TRUE(toolkit.navigations()[0].fileExists);
    EXPECT_EQ(form->helpWebBrowser->LocationURL(), page);
    EXPECT_EQ(form->ModalResult(), mrClose);
    ASSERT_EQ(toolkit.shownForms().size(), 1u);
    // shownForms records forms by caption.
    EXPECT_EQ(toolkit.shownForms()[0], u"راهنما");
}

TEST_F(HelpWindowTest, OpensAndClosesAlsoWithoutThePage) {
    const struct {
        const char* how;
        TscriptedUser user;
        TModalResult result;
    } closings[] = {
        {"return button", TscriptedUser().click("returnButton"), mrClose},
        {"Enter", TscriptedUser().press(TformKey::enter), mrClose},
        {"close box", TscriptedUser().closeWindow(), mrCancel},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.how);
        // A fresh form on each pass, so one closing's modal result cannot carry into the next; the
        // toolkit is shared, so its records build up across passes.
        ThelpForm help(nullptr, toolkit);
        toolkit.addModalUser(closing.user);
        help.launchHelpDialog(libraryFolder.withSeparator());
        EXPECT_EQ(help.ModalResult(), closing.result);
        // back() is this pass's navigation because the records accumulate; the folder holds no
        // page, yet the dialog still opens and closes.
        ASSERT_FALSE(toolkit.navigations().empty());
        EXPECT_FALSE(toolkit.navigations().back().fileExists);
    }
    // One shown form per pass on the shared toolkit.
    EXPECT_EQ(toolkit.shownForms().size(), 3u);
}

TEST_F(HelpWindowTest, FindsTheShippedPage) {
    toolkit.addModalUser(TscriptedUser().click("returnButton"));
    // The shipped data directory is passed with a trailing separator, in the same shape as the
    // library folder.
    form->launchHelpDialog(std::filesystem::path(TOLVIRAK_DATA_DIR).u16string() +
                           platformPathSeparator());
    ASSERT_EQ(toolkit.navigations().size(), 1u);
    EXPECT_TRUE(toolkit.navigations()[0].fileExists);
}

} // namespace
} // namespace tolvirak
