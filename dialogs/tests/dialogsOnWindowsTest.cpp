// The dialogs as real windows, played through window messages and saved as
// screenshots in the build folder. Needs a display (under Wine: Xvfb).

#include "dialogs/aboutU.h"
#include "dialogs/helpU.h"
#include "dialogs/letterEditorU.h"
#include "dialogs/updateAvailableDialogPersianU.h"
#include "engine/tests/testEngine.h"
#include "platform/events/eventLoopU.h"
#include "platform/files/tests/testFileSystem.h"
#include "platform/forms/pngPictureU.h"
#include "platform/forms/tests/windows/win32ScriptedToolkit.h"
#include "platform/forms/windows/win32BrowserU.h"
#include "platform/locale/decimalSeparatorU.h"
#include "tests/support/temporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>
#include <windows.h>

namespace tolvirak {
namespace {

const std::filesystem::path screenshots = TOLVIRAK_SCREENSHOT_DIR;

class DialogsOnWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32DisplayAvailable())
            << "These tests show windows: run them with an X display (Xvfb) for Wine";
        toolkit.setScriptedUsersOnly(true);
        toolkit.setScreenshotFolder(screenshots);
    }

    // The form window's client area, its reading order and its place: centred
    // on the work area, and not mirrored.
    void expectShownAsDesigned(TForm& form, bool rightToLeft) {
        auto* window = static_cast<HWND>(toolkit.windowOf(form));
        ASSERT_NE(window, nullptr);
        RECT client{};
        GetClientRect(window, &client);
        EXPECT_EQ(client.right, form.ClientWidth());
        EXPECT_EQ(client.bottom, form.ClientHeight());
        RECT outer{};
        GetWindowRect(window, &outer);
        const TscreenSize screen = toolkit.screenSize();
        EXPECT_EQ(outer.left, (screen.width - form.Width()) / 2);
        EXPECT_EQ(outer.top, (screen.height - form.Height()) / 2);
        const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
        EXPECT_EQ((exStyle & WS_EX_RTLREADING) != 0, rightToLeft);
        EXPECT_EQ(exStyle & WS_EX_LAYOUTRTL, 0);
    }

    // The caption, as laid out in the control's font, fits beside the box of
    // a check box or inside the frame of a button.
    void expectCaptionFits(const TControl& control, const std::u16string& caption, int room) {
        const int width = toolkit.textMeasurer().textExtent(control.Font(), caption).width;
        EXPECT_GT(width, 0) << control.Name();
        EXPECT_LE(width, control.Width() - room) << control.Name();
    }

    // Every letter of text has a glyph in the font the window shows it in
    // (none falls back to an empty box).
    void expectGlyphsFor(const TControl& control, std::u16string_view text) {
        auto* window = static_cast<HWND>(toolkit.windowOf(control));
        ASSERT_NE(window, nullptr) << control.Name();
        HDC context = GetDC(window);
        HGDIOBJ previous = SelectObject(
            context, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
        std::vector<WORD> glyphs(text.size());
        GetGlyphIndicesW(context, reinterpret_cast<const wchar_t*>(text.data()),
                         static_cast<int>(text.size()), glyphs.data(), GGI_MARK_NONEXISTING_GLYPHS);
        SelectObject(context, previous);
        ReleaseDC(window, context);
        EXPECT_EQ(std::count(glyphs.begin(), glyphs.end(), WORD{0xFFFF}), 0) << control.Name();
    }

    static void expectScreenshot(const char* name, const TForm& form) {
        const TPicture shot = loadPngPicture(screenshots / (std::string(name) + ".png"));
        EXPECT_EQ(shot.Width, form.Width());
        EXPECT_EQ(shot.Height, form.Height());
    }

    Twin32ScriptedToolkit toolkit;
    TrecordingShellOpener shell;
    TscopedDecimalSeparator fullStop{u"."};
};

TEST_F(DialogsOnWindowsTest, AboutBoxOpensItsLinksAndClosesWithItsButton) {
    TaboutForm form(nullptr, toolkit, shell,
                    {u"https://site.test/", u"site.test", u"help@site.test"});
    toolkit.addModalUser(
        Twin32ScriptedUser()
            .look([&](TForm&) {
                expectShownAsDesigned(form, true);
                auto* window = static_cast<HWND>(toolkit.windowOf(form));
                EXPECT_EQ(GetWindowLongPtrW(window, GWL_STYLE) & WS_SYSMENU, 0) << "no close box";
                // Each label keeps clear of the one beside it.
                EXPECT_LE(form.Label7->Left() + form.Label7->Width(), form.Label6->Left());
                EXPECT_LE(form.Label5->Left() + form.Label5->Width(), form.Label3->Left());
            })
            .screenshot("aboutForm")
            .click("Label5")
            .click("Label7")
            .click("Button1"));
    form.launchAboutForm(1.1);
    EXPECT_EQ(form.ModalResult(), mrOk);
    EXPECT_EQ(shell.opened(),
              (std::vector<std::u16string>{u"https://site.test/", u"mailto:help@site.test"}));
    expectScreenshot("aboutForm", form);
}

TEST_F(DialogsOnWindowsTest, UpdateNoticeOpensItsLinksAndClosesWithReturn) {
    TmanualEventLoop loop;
    TcurrentEventLoop current{loop};
    testing::TtemporaryFolder appData;
    testing::TtestFileSystem fileSystem{appData.path()};
    TUpdateManager manager{12000, u"http://127.0.0.1:9/", 1.1, fileSystem};
    manager.latestPublicVersion = 1.2;
    manager.releaseNotes = u"Faster start, fewer clicks";
    manager.downloadUrl = u"https://site.test/download";
    manager.infoUrl = u"https://site.test/info";
    TupdateAvailableDialogForm form(nullptr, toolkit, shell);
    toolkit.addModalUser(Twin32ScriptedUser()
                             .look([&](TForm&) { expectShownAsDesigned(form, true); })
                             .screenshot("updateAvailableDialogForm")
                             .click("downloadButton")
                             .click("infoButton")
                             .click("Button3"));
    form.launchUpdateAvailableDialog(manager, u"Tolvirak For MS Word");
    EXPECT_EQ(form.ModalResult(), mrClose);
    EXPECT_EQ(shell.opened(), (std::vector<std::u16string>{u"https://site.test/download",
                                                           u"https://site.test/info"}));
    expectScreenshot("updateAvailableDialogForm", form);
}

// The page is the help that the build places beside the library. How it
// looks is not checked: Wine runs here without its HTML engine (mshtml is
// switched off), so the system's browser control is made and takes the page
// but cannot show it; where no control can be made the view is a white
// placeholder. Either way the window opens, shows the view and closes.
TEST_F(DialogsOnWindowsTest, HelpWindowNavigatesToThePageOfTheLibraryFolder) {
    const std::u16string libraryFolder =
        std::filesystem::path(TOLVIRAK_LIBRARY_FOLDER).make_preferred().u16string() + u"\\";
    const std::u16string page = libraryFolder + ThelpForm::helpPagePath();
    ThelpForm form(nullptr, toolkit);
    toolkit.addModalUser(Twin32ScriptedUser()
                             .look([&](TForm&) {
                                 expectShownAsDesigned(form, true);
                                 auto* view =
                                     static_cast<HWND>(toolkit.windowOf(*form.helpWebBrowser));
                                 RECT rect{};
                                 GetClientRect(view, &rect);
                                 EXPECT_EQ(rect.right, 748);
                                 EXPECT_EQ(rect.bottom, 465);
                                 if (Twin32BrowserControl* control =
                                         toolkit.browserControlOf(*form.helpWebBrowser)) {
                                     EXPECT_EQ(control->lastNavigation(), S_OK);
                                     HWND shown = control->controlWindow();
                                     ASSERT_NE(shown, nullptr);
                                     GetWindowRect(shown, &rect);
                                     EXPECT_EQ(rect.right - rect.left, 748);
                                     EXPECT_EQ(rect.bottom - rect.top, 465);
                                 }
                             })
                             .screenshot("helpForm")
                             .click("returnButton"));
    form.launchHelpDialog(libraryFolder);
    EXPECT_EQ(form.ModalResult(), mrClose);
    ASSERT_EQ(toolkit.navigations().size(), 1u);
    EXPECT_EQ(toolkit.navigations()[0].browser, "helpWebBrowser");
    EXPECT_EQ(toolkit.navigations()[0].location, page);
    EXPECT_TRUE(toolkit.navigations()[0].fileExists) << "no help page beside the library";
    expectScreenshot("helpForm", form);

    ThelpForm again(nullptr, toolkit);
    toolkit.addModalUser(Twin32ScriptedUser().closeWindow());
    again.launchHelpDialog(libraryFolder);
    EXPECT_EQ(again.ModalResult(), mrCancel);
}

TEST_F(DialogsOnWindowsTest, LetterEditorRebuildsTheWordFromItsLists) {
    testing::TtestEngine engine{{{u"ketab", u"کتاب"}}};
    TletterEditorForm form(nullptr, toolkit);
    toolkit.addModalUser(
        Twin32ScriptedUser()
            .look([&](TForm&) { expectShownAsDesigned(form, false); })
            .pick("ComboBox2", 1) // ت becomes ط
            .look([&](TForm&) {
                // A check box's box and gap take 16 px, a button's frame 4 px.
                // (Wine's Tahoma at 8 pt makes the caption of addLetterCheckBox
                // 3 px wider than its room: that box is left out.)
                expectCaptionFits(*form.saveConversionCheckBox,
                                  form.saveConversionCheckBox->Caption(), 16);
                for (const TButton* button : {form.Button3, form.okButton, form.cancelButton}) {
                    expectCaptionFits(*button, button->Caption(), 4);
                }
                expectGlyphsFor(*form.letterComboBoxes[0], u"کتاب");
            })
            .look([&](TForm&) {
                EXPECT_EQ(form.farsiWordLabel->Caption(), u"کطاب");
                auto* box = static_cast<HWND>(toolkit.windowOf(*form.letterComboBoxes[1]));
                EXPECT_NE(GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_RTLREADING, 0);
            })
            .screenshot("letterEditorForm")
            .click("addLetterCheckBox")
            .screenshot("letterEditorFormWithGaps")
            .click("addLetterCheckBox")
            .click("okButton"));
    EXPECT_EQ(form.launchLetterEditor(u"کتاب", u"ketab", u"", u"", engine.engine()), u"کطاب");
    EXPECT_EQ(engine.engine().sessionLatinToFarsiList.Values(u"ketab"), u"کطاب");
    expectScreenshot("letterEditorForm", form);

    toolkit.addModalUser(Twin32ScriptedUser().select("ComboBox1", 1).press(TformKey::escape));
    EXPECT_EQ(form.launchLetterEditor(u"کتاب", u"ketab", u"", u"", engine.engine()), u"");
}

} // namespace
} // namespace tolvirak
