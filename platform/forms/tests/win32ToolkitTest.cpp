// The toolkit of real windows, played by a scripted user through window
// messages. Needs a display (under Wine: an X server, such as Xvfb).

#include "platform/forms/controlsU.h"
#include "platform/forms/pngPictureU.h"
#include "platform/forms/tests/windows/win32ScriptedToolkit.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace tolvirak {
namespace {

// Each test gets a fresh toolkit, so scripts queued in one test never reach another. SetUp fails
// the test at once when there is no display to show windows on.
class Win32ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32DisplayAvailable())
            << "These tests show windows: run them with an X display (Xvfb) for Wine";
        // With this set, a show that has no queued scripted user throws Ewin32ScriptError instead
        // of waiting for a real user; the last lines of ScriptsThatCannotBePlayedFailClearly rely
        // on this.
        toolkit.setScriptedUsersOnly(true);
        toolkit.setScreenshotFolder(TOLVIRAK_SCREENSHOT_DIR);
    }

    // A form with one control of each kind that a user acts on.
    struct TtestForm : TForm {
        // The form is set up entirely in its constructor, and afterConstruction runs only after
        // every control is made and configured.
        explicit TtestForm(TformToolkit& toolkit) : TForm(nullptr, toolkit) {
            setName("testForm");
            setCaption(u"آزمایش");
            setBorderStyle(TFormBorderStyle::bsDialog);
            // The system menu gives the window its close box, and closeWindow checks for it
            // through WS_SYSMENU; AFormWithoutCloseBoxCannotBeClosedByIt turns it off.
            setBorderIcons({.biSystemMenu = true, .biMinimize = false, .biMaximize = false});
            setClientSize(300, 160);
            setPosition(TPosition::poScreenCenter);
            // Right-to-left mode: the first test expects the window to get WS_EX_RTLREADING but
            // not the mirrored layout WS_EX_LAYOUTRTL.
            setBiDiMode(TBiDiMode::bdRightToLeft);
            label = make<TLabel>("label", 200, 10, 80, 13);
            label->setCaption(u"برچسب");
            edit = make<TEdit>("edit", 10, 10, 120, 21);
            box = make<TComboBox>("box", 10, 40, 120, 21);
            box->setStyle(TComboBoxStyle::csDropDownList);
            // Four entries give indices 0 to 3: pick("box", 9) then fails with "no entry 9", and
            // ProgramChangesDuringTheShowReachTheWindows adds a fifth so that index 4 becomes
            // valid.
            for (const char16_t* item : {u"ا", u"ب", u"پ", u"ت"}) {
                box->Items().Add(item);
            }
            box->setItemIndex(0);
            check = make<TCheckBox>("check", 150, 40, 120, 17);
            check->setCaption(u"یاد");
            ok = make<TButton>("ok", 130, 120, 75, 25);
            ok->setCaption(u"OK");
            // The default and cancel buttons are what let Enter end the show with mrOk and Esc end
            // it with mrCancel in EnterEscAndTheCloseBoxEndTheShow.
            ok->setDefault(true);
            ok->setModalResult(mrOk);
            cancel = make<TButton>("cancel", 215, 120, 75, 25);
            cancel->setCaption(u"Cancel");
            cancel->setCancel(true);
            cancel->setModalResult(mrCancel);
            afterConstruction();
        }
        // Makes a control owned and parented by the form and named, so that FindComponent in the
        // scripted steps can reach it by that name. It is also called during a show, from a
        // handler.
        template <typename Tcontrol>
        Tcontrol* make(const char* name, int left, int top, int width, int height) {
            auto* control = new Tcontrol(this);
            control->setName(name);
            control->setParent(this);
            control->setBounds(left, top, width, height);
            return control;
        }
        TLabel* label;
        TEdit* edit;
        TComboBox* box;
        TCheckBox* check;
        TButton* ok;
        TButton* cancel;
    };

    Twin32ScriptedToolkit toolkit;
};

// Plays a whole script through window messages, then checks the values the form reads back, the
// order in which events fired, and the saved screenshot.
TEST_F(Win32ToolkitTest, UserTypesPicksTicksAndClicksThroughTheWindows) {
    TtestForm form(toolkit);
    std::vector<std::string> events;
    form.box->OnChange = [&](TObject*) { events.push_back("change"); };
    form.box->OnDropDown = [&](TObject*) { events.push_back("drop down"); };
    form.box->OnCloseUp = [&](TObject*) { events.push_back("close up"); };
    form.check->OnClick = [&](TObject*) { events.push_back("check"); };
    form.label->OnClick = [&](TObject*) { events.push_back("label"); };
    toolkit.addModalUser(
        Twin32ScriptedUser()
            .look([&](TForm&) {
                // windowOf gives the native handle only while the form is shown; after the show it
                // is nullptr, as checked below.
                auto* window = static_cast<HWND>(toolkit.windowOf(form));
                RECT client{};
                GetClientRect(window, &client);
                EXPECT_EQ(client.right, 300) << "the frame the form computed is the real one";
                EXPECT_EQ(client.bottom, 160);
                RECT outer{};
                GetWindowRect(window, &outer);
                // The outer window rectangle must match the form's own Left and Width, so the
                // frame size the form computed agrees with the one the system drew.
                EXPECT_EQ(outer.left, form.Left());
                EXPECT_EQ(outer.right - outer.left, form.Width());
                EXPECT_TRUE((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0);
                EXPECT_TRUE((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_LAYOUTRTL) == 0);
            })
            .type("edit", u"kalameh")
            .pick("box", 2)
            .select("box", 1)
            .click("check")
            .click("label")
            .screenshot("testForm")
            .click("ok"));
    // ShowModal plays the queued script and returns the modal result of the button that ended it,
    // here ok.
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.edit->Text(), u"kalameh");
    // pick sets index 2 and select then moves it to 1, so the last step decides the value.
    EXPECT_EQ(form.box->ItemIndex(), 1);
    EXPECT_TRUE(form.check->Checked());
    // pick works by mouse, opening the list, clicking and closing, so it gives drop down, close
    // up, change. select works by arrow keys and gives only one change.
    EXPECT_EQ(events, (std::vector<std::string>{"drop down", "close up", "change", "change",
                                                "check", "label"}))
        << "a mouse pick closes the list before the change is reported";
    EXPECT_EQ(toolkit.windowOf(form), nullptr) << "the windows go with the show";
    const TPicture shot =
        loadPngPicture(std::filesystem::path(TOLVIRAK_SCREENSHOT_DIR) / "testForm.png");
    // The screenshot is of the whole window, frame included, so its size equals the form's outer
    // Width and Height, not its 300 by 160 client.
    EXPECT_EQ(shot.Width, form.Width());
    EXPECT_EQ(shot.Height, form.Height());
}

// Each case builds a new form and queues a new user, because each show uses up the oldest queued
// script.
TEST_F(Win32ToolkitTest, EnterEscAndTheCloseBoxEndTheShow) {
    const struct {
        const char* what;
        Twin32ScriptedUser user;
        TModalResult result;
    } cases[] = {
        {"Enter", Twin32ScriptedUser().press(TformKey::enter), mrOk},
        {"Esc", Twin32ScriptedUser().press(TformKey::escape), mrCancel},
        {"close box", Twin32ScriptedUser().closeWindow(), mrCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TtestForm form(toolkit);
        toolkit.addModalUser(c.user);
        EXPECT_EQ(form.ShowModal(), c.result);
    }
}

// Without a system menu there is no close box, so the closeWindow step fails. The error leaves
// ShowModal, and the form must no longer count as showing modally.
TEST_F(Win32ToolkitTest, AFormWithoutCloseBoxCannotBeClosedByIt) {
    TtestForm form(toolkit);
    form.setBorderIcons({.biSystemMenu = false, .biMinimize = false, .biMaximize = false});
    toolkit.addModalUser(Twin32ScriptedUser().closeWindow());
    // The inner try checks the message and then rethrows, so EXPECT_THROW still sees the
    // Ewin32ScriptError type.
    EXPECT_THROW(
        {
            try {
                form.ShowModal();
            } catch (const Ewin32ScriptError& error) {
                EXPECT_NE(std::string(error.what()).find("no close box"), std::string::npos)
                    << error.what();
                throw;
            }
        },
        Ewin32ScriptError);
    EXPECT_FALSE(form.showingModally());
}

// Every case disables the check box first, so clicking it fails the visible-and-enabled check.
// "form left open" ends its script with the form still up, "closed too early" has a step after ok
// ended the show, and the box has only four entries.
TEST_F(Win32ToolkitTest, ScriptsThatCannotBePlayedFailClearly) {
    const struct {
        const char* what;
        Twin32ScriptedUser user;
        const char* message;
    } cases[] = {
        {"missing control", Twin32ScriptedUser().click("nothing"), "no control named \"nothing\""},
        {"disabled control", Twin32ScriptedUser().click("check"), "a user cannot do this here"},
        {"form left open", Twin32ScriptedUser().type("edit", u"x"), "the form is still shown"},
        {"closed too early", Twin32ScriptedUser().click("ok").click("cancel"),
         "closed before this step"},
        {"no entry", Twin32ScriptedUser().pick("box", 9), "no entry 9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TtestForm form(toolkit);
        form.check->setEnabled(false);
        toolkit.addModalUser(c.user);
        try {
            form.ShowModal();
            ADD_FAILURE() << "no error";
        } catch (const Ewin32ScriptError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_FALSE(form.showingModally());
    }
    // No user is queued here, so scriptOf throws before any step runs.
    TtestForm unscripted(toolkit);
    EXPECT_THROW(unscripted.ShowModal(), Ewin32ScriptError);
}

// An exception thrown by an event handler ends the show and leaves ShowModal unchanged, rather
// than being swallowed by the message loop.
TEST_F(Win32ToolkitTest, AHandlersExceptionEndsTheShowAndPassesOn) {
    TtestForm form(toolkit);
    form.ok->OnClick = [](TObject*) { throw std::runtime_error("handler failed"); };
    toolkit.addModalUser(Twin32ScriptedUser().click("ok"));
    EXPECT_THROW(form.ShowModal(), std::runtime_error);
    EXPECT_FALSE(form.showingModally());
}

// A handler changes text, entries, visibility and even adds a control while the form is shown. The
// look step then reads the native windows to see that each change was applied at once.
TEST_F(Win32ToolkitTest, ProgramChangesDuringTheShowReachTheWindows) {
    TtestForm form(toolkit);
    form.check->OnClick = [&](TObject*) {
        form.edit->setText(u"changed");
        form.box->Items().Add(u"ث");
        // Index 4 is the fifth entry, which exists only after the Add just above.
        form.box->setItemIndex(4);
        form.label->setVisible(false);
        // The button is made during the show; it must get a window straight away, because the next
        // step clicks it to end the show with mrYes.
        auto* added = form.make<TButton>("added", 10, 80, 75, 25);
        added->setCaption(u"Added");
        added->setModalResult(mrYes);
    };
    toolkit.addModalUser(
        Twin32ScriptedUser()
            .click("check")
            .look([&](TForm&) {
                auto* edit = static_cast<HWND>(toolkit.windowOf(*form.edit));
                wchar_t text[32] = {};
                GetWindowTextW(edit, text, 32);
                EXPECT_STREQ(text, L"changed");
                auto* box = static_cast<HWND>(toolkit.windowOf(*form.box));
                EXPECT_EQ(SendMessageW(box, CB_GETCURSEL, 0, 0), 4);
                EXPECT_FALSE(IsWindowVisible(static_cast<HWND>(toolkit.windowOf(*form.label))));
            })
            .click("added"));
    EXPECT_EQ(form.ShowModal(), mrYes);
}

// showMessageBox runs its own modal form, so the queued user acts on that box: its caption is the
// title passed in, and its button is named OKButton.
TEST_F(Win32ToolkitTest, MessageBoxShowsItsTitleAndTextAndClosesWithOk) {
    toolkit.addModalUser(Twin32ScriptedUser()
                             .look([&](TForm& box) {
                                 auto* window = static_cast<HWND>(toolkit.windowOf(box));
                                 wchar_t title[32] = {};
                                 GetWindowTextW(window, title, 32);
                                 EXPECT_STREQ(title, L"Tolvirak");
                             })
                             .screenshot("messageBox")
                             .click("OKButton"));
    EXPECT_EQ(
        showMessageBox(toolkit, u"tolvirak error: the add-in has fired an exception.", u"Tolvirak"),
        mrOk);
}

// Where a control's window stands in its form's screenshot (which is of the
// whole window, frame included).
POINT placeInScreenshot(Twin32Toolkit& toolkit, const TForm& form, const TControl& control) {
    RECT outer{};
    GetWindowRect(static_cast<HWND>(toolkit.windowOf(form)), &outer);
    // ClientToScreen of (0, 0) gives the control's client origin on the screen. Subtracting the
    // form's outer corner makes it relative to the screenshot: an outer left of 100 and an origin
    // at 130 give x 30.
    POINT origin{0, 0};
    ClientToScreen(static_cast<HWND>(toolkit.windowOf(control)), &origin);
    return {origin.x - outer.left, origin.y - outer.top};
}

// Pixels are stored row by row. With place (20, 10), Width 560 and (x, y) = (3, 2), the index is
// 12 * 560 + 23 = 6743. The mask drops the alpha byte and leaves 0xRRGGBB; x and y must lie inside
// the picture.
std::uint32_t pixelAt(const TPicture& picture, POINT place, int x, int y) {
    return picture.pixels[static_cast<std::size_t>((place.y + y) * picture.Width + place.x + x)] &
           0xFFFFFF;
}

// What one control draws: the control on a white form with an OK button,
// shown, its pixels read from the form's screenshot; pixel(x, y) is the
// control's own pixel there.
struct TdrawnControl {
    TPicture shot;
    // The control's client origin in the shot, as placeInScreenshot gives it.
    POINT place{};
    std::uint32_t pixel(int x, int y) const { return pixelAt(shot, place, x, y); }
};

// The control's place and size within the form's client area.
struct Tbounds {
    int left, top, width, height;
};

// Shows a white form of the given client size holding one control and an OK button, and lets setUp
// configure the control before the show. The look step records where the control stands and saves
// the screenshot, then clicks ok. Every call writes the same drawnForm.png, so it is read back at
// once.
template <typename Tcontrol>
TdrawnControl drawn(Twin32ScriptedToolkit& toolkit, int width, int height, Tbounds bounds,
                    const std::function<void(Tcontrol&)>& setUp) {
    TForm form(nullptr, toolkit);
    form.setName("drawnForm");
    form.setClientSize(width, height);
    form.setColor(clWhite);
    auto* control = new Tcontrol(&form);
    control->setName("control");
    control->setParent(&form);
    control->setBounds(bounds.left, bounds.top, bounds.width, bounds.height);
    setUp(*control);
    auto* ok = new TButton(&form);
    ok->setName("ok");
    ok->setParent(&form);
    // The OK button is centred near the bottom: a width of 120 gives left (120 - 75) / 2 = 22, and
    // its top is height - 30.
    ok->setBounds((width - 75) / 2, height - 30, 75, 25);
    ok->setModalResult(mrOk);
    TdrawnControl result;
    const auto file = std::filesystem::path(TOLVIRAK_SCREENSHOT_DIR) / "drawnForm.png";
    toolkit.addModalUser(Twin32ScriptedUser()
                             .look([&](TForm&) {
                                 // The place must be taken during the show, since windowOf returns
                                 // nullptr once the windows are gone.
                                 result.place = placeInScreenshot(toolkit, form, *control);
                                 toolkit.saveScreenshot(form, file);
                             })
                             .click("ok"));
    EXPECT_EQ(form.ShowModal(), mrOk);
    result.shot = loadPngPicture(file);
    return result;
}

// A picture's alpha is blended over the colour behind it, whether or not the
// image is marked transparent: a clear pixel shows that colour, a half-clear
// one half of each.
TEST_F(Win32ToolkitTest, PicturesAreDrawnWithTheirAlpha) {
    // The three pixels, from left to right, are opaque red, fully clear, and blue at alpha 0x80.
    const TdrawnControl image = drawn<TImage>(toolkit, 120, 60, {10, 10, 3, 1}, [](TImage& image) {
        image.setPicture({3, 1, {0xFFFF0000, 0x00000000, 0x800000FF}});
    });
    EXPECT_EQ(image.pixel(0, 0), 0xFF0000u) << "opaque";
    EXPECT_EQ(image.pixel(1, 0), 0xFFFFFFu) << "clear: the form's white";
    // Alpha 0x80 is 128/255, so red and green come out as 255 * (1 - 128/255) = 127 = 0x7F from
    // the white behind. Blue is 0xFF from both the image and the white.
    EXPECT_EQ(image.pixel(2, 0), 0x7F7FFFu) << "half: blue over white";
}

// A label draws its text where the measurer says it stands: across the
// measured width from the edge that its alignment names, whole, in either
// reading order. (A label made to its text's width is then never cut.)
TEST_F(Win32ToolkitTest, LabelsDrawTheirTextAsWideAsItIsMeasured) {
    const std::u16string version = u"نگارش: 1.1";
    const std::u16string sentence =
        u"This program will help you configure Windows for using Tolvirak in MS Word.";
    const std::u16string persian = u"می\u200Cکنید، "
                                   u"دکمه\u0654 Yes";
    const struct {
        const char* what;
        std::u16string caption;
        TBiDiMode mode;
        TAlignment alignment;
    } cases[] = {
        {"Latin, left", sentence, TBiDiMode::bdLeftToRight, TAlignment::taLeftJustify},
        {"Latin, centred", sentence, TBiDiMode::bdLeftToRight, TAlignment::taCenter},
        {"Persian, from the right", version, TBiDiMode::bdRightToLeft, TAlignment::taLeftJustify},
        {"Persian and Latin, centred", persian, TBiDiMode::bdRightToLeft, TAlignment::taCenter},
        {"Persian, left to right", persian, TBiDiMode::bdLeftToRight, TAlignment::taLeftJustify},
    };
    // The label is 520 by 13 at (20, 10) on a 560 by 60 form, much wider than any caption, so the
    // placement by alignment shows.
    constexpr int width = 520;
    constexpr int height = 13;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFont font;
        const TdrawnControl label =
            drawn<TLabel>(toolkit, 560, 60, {20, 10, width, height}, [&](TLabel& label) {
                // AutoSize is off so the label keeps its 520 width and places its text inside it
                // by alignment and reading order.
                label.setAutoSize(false);
                label.setBiDiMode(c.mode);
                label.setAlignment(c.alignment);
                label.setCaption(c.caption);
                // The label's own font is captured so the measurement below uses the font it drew
                // with.
                font = label.Font();
            });
        // inkLeft and inkRight are the first and one-past-last columns that hold any non-white
        // pixel. If nothing is drawn they stay at 520 and -1, and the checks below fail.
        int inkLeft = width;
        int inkRight = -1;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (label.pixel(x, y) != 0xFFFFFFu) {
                    inkLeft = std::min(inkLeft, x);
                    inkRight = std::max(inkRight, x + 1);
                }
            }
        }
        const int measured = toolkit.textMeasurer().textExtent(font, c.caption).width;
        // Left-justified text in right-to-left mode starts from the right edge, so it ends flush
        // with the label's right side.
        const bool fromRight =
            c.alignment == TAlignment::taLeftJustify && c.mode == TBiDiMode::bdRightToLeft;
        // With a measured width of 300, centred text starts at (520 - 300) / 2 = 110, text from
        // the right at 220, and any other case at 0.
        const int left = c.alignment == TAlignment::taCenter ? (width - measured) / 2
                         : fromRight                         ? width - measured
                                                             : 0;
        // Glyphs may keep a pixel or two of their advance clear at either end.
        EXPECT_GE(inkLeft, left - 1);
        // The ink may start up to one pixel before, or three pixels after, the measured start. It
        // may end up to one pixel past, or three pixels short of, the measured end.
        EXPECT_LE(inkLeft, left + 3);
        EXPECT_LE(inkRight, left + measured + 1);
        EXPECT_GE(inkRight, left + measured - 3);
    }
}

// The error icon, a red disc, stands on the box's own colour.
TEST_F(Win32ToolkitTest, ErrorBoxShowsItsIconWithoutASquareAroundIt) {
    POINT icon{};
    std::uint32_t face = 0;
    toolkit.addModalUser(Twin32ScriptedUser()
                             .look([&](TForm& box) {
                                 icon = placeInScreenshot(
                                     toolkit, box,
                                     *dynamic_cast<TControl*>(box.FindComponent("ErrorIcon")));
                                 // The face colour is read during the show, the same colour the
                                 // box's background was drawn in.
                                 face = GetSysColor(COLOR_BTNFACE);
                             })
                             .screenshot("errorBox")
                             .click("OKButton"));
    EXPECT_EQ(showMessageBox(toolkit, u"tolvirak error: the add-in has fired an exception.",
                             u"Tolvirak", TmessageBoxIcon::error),
              mrOk);
    const TPicture shot =
        loadPngPicture(std::filesystem::path(TOLVIRAK_SCREENSHOT_DIR) / "errorBox.png");
    // GetSysColor returns 0x00BBGGRR; swapping the low and high bytes gives the 0xRRGGBB that
    // pixelAt returns. For example, 0x00112233 becomes 0x332211.
    const std::uint32_t background = (face & 0xFF) << 16 | (face & 0xFF00) | (face >> 16 & 0xFF);
    // The four corners of the 32-pixel icon fall outside the disc, so they must show the face
    // colour and no square drawn behind the icon.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 0}, std::pair{0, 31}, {31, 31}}) {
        EXPECT_EQ(pixelAt(shot, icon, x, y), background) << "corner " << x << ", " << y;
    }
    // The point (4, 16), at the middle of the left side, lies inside the disc.
    EXPECT_EQ(pixelAt(shot, icon, 4, 16), 0xD02020u) << "the disc";
}

} // namespace
} // namespace tolvirak
