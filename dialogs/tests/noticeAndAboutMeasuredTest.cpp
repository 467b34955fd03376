// The update notice and the about box with their text measured as the
// platform draws it.

#include "dialogs/aboutU.h"
#include "dialogs/updateAvailableDialogPersianU.h"
#include "platform/files/tests/testFileSystem.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/locale/decimalSeparatorU.h"
#include "tests/support/temporaryFolder.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

TEST(DialogsMeasured, NoticeCentresItsNotesAndKeepsItsRightEdges) {
    TheadlessToolkit toolkit;
    TrecordingShellOpener shell;
    TmanualEventLoop loop;
    TcurrentEventLoop current{loop};
    testing::TtemporaryFolder appData;
    testing::TtestFileSystem fileSystem{appData.path()};
    TscopedDecimalSeparator fullStop{u"."};
    TUpdateManager manager{12000, u"http://127.0.0.1:9/", 1.1, fileSystem};
    manager.latestPublicVersion = 1.2;
    manager.releaseNotes = u"Faster start, fewer clicks";
    TupdateAvailableDialogForm form(nullptr, toolkit, shell);
    toolkit.addModalUser(
        TscriptedUser()
            .look([&](TForm&) {
                const TLabel& notes = *form.releaseNotesLabel;
                EXPECT_GT(notes.Width(), 88);
                EXPECT_EQ(notes.Left(), (form.Width() - notes.Width()) / 2);
                for (const TLabel* label : {form.nameAndVersionLabel, form.Label4}) {
                    EXPECT_GT(label->Width(), 0);
                    EXPECT_EQ(label->Left() + label->Width(), 410);
                }
            })
            .click("Button3"));
    form.launchUpdateAvailableDialog(manager, u"Tolvirak For MS Word");
}

TEST(DialogsMeasured, AboutLabelsKeepTheirRightEdges) {
    TheadlessToolkit toolkit;
    TrecordingShellOpener shell;
    TscopedDecimalSeparator fullStop{u"."};
    TaboutForm form(nullptr, toolkit, shell);
    toolkit.addModalUser(TscriptedUser()
                             .look([&](TForm&) {
                                 EXPECT_EQ(form.versionLabel->Left() + form.versionLabel->Width(),
                                           452);
                                 EXPECT_EQ(form.Label5->Left() + form.Label5->Width(), 391);
                                 EXPECT_EQ(form.Label7->Left() + form.Label7->Width(), 391);
                                 // The texts stay clear of the picture.
                                 EXPECT_GT(form.Label7->Left(), 249);
                             })
                             .press(TformKey::enter));
    form.launchAboutForm(1.1);
}

} // namespace
} // namespace tolvirak
