// The web-browser view hosting the system's browser control, as real windows.
// Needs a display (under Wine: an X server, such as Xvfb).
//
// How a page looks is not checked: Wine runs here without its HTML engine
// (mshtml is switched off), so the control is made and takes the location,
// and then cannot load the page. What is checked is the control's window, the
// location it takes, and that it goes with the form's windows.

#include "platform/forms/controlsU.h"
#include "platform/forms/tests/windows/win32ScriptedToolkit.h"
#include "platform/forms/windows/win32BrowserU.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

namespace tolvirak {
namespace {

std::u16string helpPage() {
    const std::filesystem::path page =
        std::filesystem::path(TOLVIRAK_DATA_DIR).make_preferred() / "help" / "help.html";
    return page.u16string();
}

// The page that a location URL names, in one spelling: "file://", a drive's
// "/" and separators taken off ("file://C:\a\b" and "file:///C:/a/b" are one).
std::u16string pageOf(std::u16string location) {
    for (std::u16string prefix : {u"file:///", u"file://"}) {
        if (location.starts_with(prefix)) {
            location.erase(0, prefix.size());
            break;
        }
    }
    std::erase_if(location, [](char16_t c) { return c == u'\\' || c == u'/'; });
    for (char16_t& c : location) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return location;
}

// Where the control says it is once it has taken the last location (it may
// take it while the messages run), or "" after 5 s.
std::u16string locationOnceTaken(const Twin32BrowserControl& control, const std::u16string& asked) {
    const ULONGLONG end = GetTickCount64() + 5000;
    std::u16string location = control.locationURL();
    while (pageOf(location) != pageOf(asked) && GetTickCount64() < end) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
        location = control.locationURL();
    }
    return pageOf(location) == pageOf(asked) ? location : u"";
}

SIZE windowSize(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

class Win32BrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32DisplayAvailable())
            << "These tests show windows: run them with an X display (Xvfb) for Wine";
        toolkit.setScriptedUsersOnly(true);
        toolkit.setScreenshotFolder(TOLVIRAK_SCREENSHOT_DIR);
    }

    struct TbrowserForm : TForm {
        explicit TbrowserForm(TformToolkit& toolkit) : TForm(nullptr, toolkit) {
            setName("browserForm");
            setBorderStyle(TFormBorderStyle::bsDialog);
            setClientSize(400, 300);
            setPosition(TPosition::poScreenCenter);
            view = new TWebBrowser(this);
            view->setName("view");
            view->setParent(this);
            view->setBounds(0, 0, 400, 250);
            close = new TButton(this);
            close->setName("close");
            close->setParent(this);
            close->setBounds(160, 265, 75, 25);
            close->setCaption(u"Close");
            close->setModalResult(mrClose);
            afterConstruction();
        }
        TWebBrowser* view;
        TButton* close;
    };

    // The apartment of this thread: S_OK when it had none (and it has none
    // again), S_FALSE when it is already of that kind, RPC_E_CHANGED_MODE when
    // of the other.
    static HRESULT apartmentAnswer(DWORD kind) {
        const HRESULT answer = CoInitializeEx(nullptr, kind);
        if (SUCCEEDED(answer)) {
            CoUninitialize();
        }
        return answer;
    }

    Twin32ScriptedToolkit toolkit;
};

TEST_F(Win32BrowserTest, ViewHostsTheControlWhichTakesTheLocationsAndFollowsTheView) {
    TbrowserForm form(toolkit);
    const std::u16string page = helpPage();
    // Asked before the windows exist: the control takes it when made.
    form.view->Navigate(page);
    const std::u16string site = u"https://tolvirak.example/";
    HWND controlWindow = nullptr;
    toolkit.addModalUser(
        Twin32ScriptedUser()
            .look([&](TForm&) {
                Twin32BrowserControl* control = toolkit.browserControlOf(*form.view);
                ASSERT_NE(control, nullptr) << "no browser control could be made";
                EXPECT_EQ(control->lastNavigation(), S_OK);
                const bool taken = !locationOnceTaken(*control, page).empty();
                const std::u16string at = control->locationURL();
                EXPECT_TRUE(taken)
                    << "the control is at \"" << std::string(at.begin(), at.end()) << "\"";
                controlWindow = control->controlWindow();
                ASSERT_NE(controlWindow, nullptr);
                EXPECT_EQ(GetParent(controlWindow), toolkit.windowOf(*form.view));
                EXPECT_EQ(windowSize(controlWindow).cx, 400);
                EXPECT_EQ(windowSize(controlWindow).cy, 250);
            })
            .screenshot("browserForm")
            .look([&](TForm&) {
                form.view->setBounds(10, 10, 300, 120);
                EXPECT_EQ(windowSize(controlWindow).cx, 300);
                EXPECT_EQ(windowSize(controlWindow).cy, 120);
                form.view->Navigate(site);
                Twin32BrowserControl* control = toolkit.browserControlOf(*form.view);
                ASSERT_NE(control, nullptr);
                EXPECT_EQ(control->lastNavigation(), S_OK);
                EXPECT_FALSE(locationOnceTaken(*control, site).empty());
            })
            .click("close"));
    form.ShowModal();
    EXPECT_EQ(form.ModalResult(), mrClose);
    EXPECT_FALSE(IsWindow(controlWindow)) << "the control's window outlived the form's";
    EXPECT_EQ(toolkit.browserControlOf(*form.view), nullptr);
    ASSERT_EQ(toolkit.navigations().size(), 2u);
    EXPECT_EQ(toolkit.navigations()[0].location, page);
    EXPECT_TRUE(toolkit.navigations()[0].fileExists);
    EXPECT_EQ(toolkit.navigations()[1].location, site);
    // OLE was initialised for the control only.
    EXPECT_EQ(apartmentAnswer(COINIT_MULTITHREADED), S_OK);

    // Made again for the next show.
    toolkit.addModalUser(
        Twin32ScriptedUser()
            .look([&](TForm&) { EXPECT_NE(toolkit.browserControlOf(*form.view), nullptr); })
            .click("close"));
    form.ShowModal();
}

// A host that initialised COM keeps its apartment: a single-threaded one
// gets the control; a thread of the multithreaded apartment cannot host it,
// and the view stays the white placeholder that still hears the locations.
TEST_F(Win32BrowserTest, AHostsApartmentStaysAndDecidesWhetherTheControlIsMade) {
    const struct {
        DWORD apartment;
        bool hosted;
    } cases[] = {{COINIT_APARTMENTTHREADED, true}, {COINIT_MULTITHREADED, false}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.hosted ? "single-threaded apartment" : "multithreaded apartment");
        ASSERT_EQ(CoInitializeEx(nullptr, each.apartment), S_OK);
        const std::size_t navigationsBefore = toolkit.navigations().size();
        TbrowserForm form(toolkit);
        form.view->Navigate(helpPage());
        toolkit.addModalUser(Twin32ScriptedUser()
                                 .look([&](TForm&) {
                                     auto* view = static_cast<HWND>(toolkit.windowOf(*form.view));
                                     ASSERT_NE(view, nullptr);
                                     EXPECT_TRUE(IsWindowVisible(view));
                                     EXPECT_EQ(toolkit.browserControlOf(*form.view) != nullptr,
                                               each.hosted);
                                     form.view->Navigate(u"https://tolvirak.example/");
                                 })
                                 .click("close"));
        form.ShowModal();
        EXPECT_EQ(form.ModalResult(), mrClose);
        EXPECT_EQ(toolkit.navigations().size(), navigationsBefore + 2);
        EXPECT_EQ(apartmentAnswer(each.apartment), S_FALSE) << "the host's apartment was lost";
        CoUninitialize();
        EXPECT_EQ(apartmentAnswer(COINIT_MULTITHREADED), S_OK);
    }
}

} // namespace
} // namespace tolvirak
