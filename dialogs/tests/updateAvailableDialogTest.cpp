/*
 * Tests the update notice with a fixed-width text measurer so that its widths and centring can be
 * checked to the pixel. The fixture fills a TUpdateManager with a newer version, notes and two
 * links, and builds a form. launchAndLook then shows that form to a scripted user, who inspects it
 * and clicks Button3. The cases check the designed layout before launch, then the filled-in
 * caption and centred notes after launch, then the version in the user's decimal notation. They
 * also check that only web links reach the recording shell opener.
 */
#include "dialogs/updateAvailableDialogPersianU.h"
#include "platform/files/tests/testFileSystem.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/locale/decimalSeparatorU.h"
#include "tests/support/temporaryFolder.h"

#include <gtest/gtest.h>
#include <memory>

namespace tolvirak {
namespace {

const std::u16string productName = u"Tolvirak For MS Word";

class UpdateNoticeTest : public ::testing::Test {
protected:
    UpdateNoticeTest() {
        manager.latestPublicVersion = 1.2;
        manager.releaseNotes = u"Faster start";
        manager.downloadUrl = u"http://download.test/tolvirak";
        manager.infoUrl = u"https://info.test/notes";
    }

    // Each character measures 7 px wide; the width check in NamesTheVersionAndCentresTheNotes
    // relies on this.
    TfixedWidthTextMeasurer measurer{7, 15};
    TheadlessToolkit toolkit{measurer};
    TrecordingShellOpener shell;
    TmanualEventLoop loop;
    TcurrentEventLoop current{loop};
    testing::TtemporaryFolder appData;
    testing::TtestFileSystem fileSystem{appData.path()};
    TscopedDecimalSeparator fullStop{u"."};
    // Never asks: the loop is not advanced to its delay.
    TUpdateManager manager{12000, u"http://127.0.0.1:9/", 1.1, fileSystem};
    // Held by pointer so a test can build a fresh form, because a launch uses up the XXX and YYY
    // placeholders in the caption.
    std::unique_ptr<TupdateAvailableDialogForm> form =
        std::make_unique<TupdateAvailableDialogForm>(nullptr, toolkit, shell);

    // Launches the dialog with a user who looks at it and goes back.
    void launchAndLook(std::function<void(TupdateAvailableDialogForm&)> look) {
        // The user receives the shown form and casts it to the dialog type, then clicks Button3,
        // which ends the modal run with the result 11 that is checked below.
        toolkit.addModalUser(
            TscriptedUser()
                .look([&](TForm& shown) { look(dynamic_cast<TupdateAvailableDialogForm&>(shown)); })
                .click("Button3"));
        form->launchUpdateAvailableDialog(manager, productName);
        EXPECT_EQ(form->ModalResult(), 11);
    }
};

TEST_F(UpdateNoticeTest, FormHasItsControlsAtTheirPlaces) {
    // The caption ends in a space, and it is compared exactly.
    EXPECT_EQ(form->Caption(), u"نگارش جدید ");
    EXPECT_EQ(form->BiDiMode(), TBiDiMode::bdRightToLeft);
    EXPECT_EQ(form->BorderStyle(), TFormBorderStyle::bsDialog);
    EXPECT_TRUE(form->hasCloseBox());
    EXPECT_FALSE(form->BorderIcons().biMinimize);
    EXPECT_FALSE(form->BorderIcons().biMaximize);
    EXPECT_EQ(form->ClientWidth(), 429);
    EXPECT_EQ(form->ClientHeight(), 173);
    EXPECT_EQ(form->Position(), TPosition::poScreenCenter);
    EXPECT_EQ(form->Font().Name, u"Tahoma");
    EXPECT_EQ(form->Font().pixelHeight(), 11);

    // The buttons run right to left, so downloadButton, the rightmost at 289, takes tab order 0.
    // FindComponent must return these same pointers because scripted clicks find the buttons by
    // name.
    const struct {
        const char* name;
        TButton* button;
        int left;
        int width;
        std::u16string caption;
        int tabOrder;
    } buttons[] = {
        {"downloadButton", form->downloadButton, 289, 121, u"دریافت (Download)", 0},
        {"infoButton", form->infoButton, 144, 95, u"اطلاعات بیشتر", 1},
        {"Button3", form->Button3, 24, 75, u"بازگشت", 2},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(form->FindComponent(b.name), b.button);
        EXPECT_EQ(b.button->Left(), b.left);
        EXPECT_EQ(b.button->Top(), 132);
        EXPECT_EQ(b.button->Width(), b.width);
        EXPECT_EQ(b.button->Height(), 25);
        EXPECT_EQ(b.button->Caption(), b.caption);
        EXPECT_EQ(b.button->TabOrder(), b.tabOrder);
    }
    // Clicking Button3 closes the dialog with this result.
    EXPECT_EQ(form->Button3->ModalResult(), 11);
    // Before launch, the caption still holds the placeholders that launchUpdateAvailableDialog
    // replaces.
    EXPECT_EQ(form->nameAndVersionLabel->Caption(), u"نگارش جدیدی (XXX) از برنامهٔ YYY آماده است.");
    EXPECT_EQ(form->nameAndVersionLabel->Left() + form->nameAndVersionLabel->Width(), 410);
    EXPECT_EQ(form->nameAndVersionLabel->Top(), 20);
    EXPECT_EQ(form->Label4->Caption(), u"مختصری از امکانات جدید در این نگارش:");
    EXPECT_EQ(form->Label4->Left() + form->Label4->Width(), 410);
    EXPECT_EQ(form->Label4->Top(), 39);
    EXPECT_EQ(form->releaseNotesLabel->BiDiMode(), TBiDiMode::bdLeftToRight);
    // This is the designed place, 175 px with an 88 px width; centring happens only at launch.
    EXPECT_EQ(form->releaseNotesLabel->Left(), 175);
    EXPECT_EQ(form->releaseNotesLabel->Top(), 58);
}

TEST_F(UpdateNoticeTest, NamesTheVersionAndCentresTheNotes) {
    // The outer width is 435. "Faster start" is 12 × 7 = 84 px, so its left is 351 / 2 = 175.
    // Seventy characters make 490 px, so the left is −55 / 2 = −27 after truncation. Empty notes
    // are 0 px wide, so the left is 217.
    const int outerWidth = 429 + 2 * 3; // the headless dialog frame is 3 px a side
    const struct {
        const char* what;
        std::u16string notes;
        int left;
    } cases[] = {
        {"narrow", u"Faster start", (outerWidth - 12 * 7) / 2},
        {"wider than the form", std::u16string(70, u'x'), (outerWidth - 490) / 2},
        {"empty", u"", outerWidth / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager.releaseNotes = c.notes;
        // A fresh form for each case, since the previous launch has already replaced the
        // placeholders.
        form = std::make_unique<TupdateAvailableDialogForm>(nullptr, toolkit, shell);
        launchAndLook([&](TupdateAvailableDialogForm& shown) {
            EXPECT_EQ(shown.nameAndVersionLabel->Caption(),
                      u"نگارش جدیدی (1.2) از برنامهٔ Tolvirak For MS Word آماده است.");
            EXPECT_EQ(shown.releaseNotesLabel->Caption(), c.notes);
            EXPECT_EQ(shown.releaseNotesLabel->Width(), 7 * static_cast<int>(c.notes.size()));
            EXPECT_EQ(shown.releaseNotesLabel->Left(), c.left);
            EXPECT_EQ(shown.Width(), outerWidth);
        });
    }
}

// The comma overrides the fixture's full stop for this test. A whole 2 prints with no separator,
// while 1.25 prints as 1,25.
TEST_F(UpdateNoticeTest, VersionInTheUsersNotation) {
    TscopedDecimalSeparator comma{u","};
    manager.latestPublicVersion = 2;
    launchAndLook([](TupdateAvailableDialogForm& shown) {
        EXPECT_EQ(shown.nameAndVersionLabel->Caption(),
                  u"نگارش جدیدی (2) از برنامهٔ Tolvirak For MS Word آماده است.");
    });
    manager.latestPublicVersion = 1.25;
    form = std::make_unique<TupdateAvailableDialogForm>(nullptr, toolkit, shell);
    launchAndLook([](TupdateAvailableDialogForm& shown) {
        EXPECT_NE(shown.nameAndVersionLabel->Caption().find(u"(1,25)"), std::u16string::npos);
    });
}

// Both links open in click order and the dialog stays modal until the window is closed.
TEST_F(UpdateNoticeTest, ButtonsOpenTheirLinksAndTheDialogStays) {
    toolkit.addModalUser(TscriptedUser()
                             .click("downloadButton")
                             .click("infoButton")
                             .look([](TForm& shown) { EXPECT_TRUE(shown.showingModally()); })
                             .closeWindow());
    form->launchUpdateAvailableDialog(manager, productName);
    EXPECT_EQ(shell.opened(), (std::vector<std::u16string>{u"http://download.test/tolvirak",
                                                           u"https://info.test/notes"}));
}

// The links come from a plain-HTTP reply: only web links are opened.
TEST_F(UpdateNoticeTest, LinksThatAreNoWebLinksOpenNothing) {
    const std::u16string refused[] = {u"",
                                      u"file:///C:/Windows/System32/calc.exe",
                                      u"C:\\Windows\\notepad.exe",
                                      u"calc",
                                      u"javascript:x",
                                      u"mailto:someone@example.com"};
    for (const auto& link : refused) {
        manager.downloadUrl = link;
        manager.infoUrl = link;
        form = std::make_unique<TupdateAvailableDialogForm>(nullptr, toolkit, shell);
        // Each refused link gets a fresh form and a user who clicks both link buttons, then
        // Button3. The shell must record nothing across all six links.
        toolkit.addModalUser(
            TscriptedUser().click("downloadButton").click("infoButton").click("Button3"));
        form->launchUpdateAvailableDialog(manager, productName);
    }
    EXPECT_TRUE(shell.opened().empty());
}

} // namespace
} // namespace tolvirak
