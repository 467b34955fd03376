// The preparation program as real windows, with timers on the thread's
// message loop and the registry of the system (HKCU redirected to a test key).
#include "platform/events/windows/win32EventLoopU.h"
#include "platform/forms/tests/windows/win32ScriptedToolkit.h"
#include "platform/registry/tests/registryTestSupport.h"
#include "prepare/complexscriptU.h"
#include "prepare/prepareProgramU.h"
#include "prepare/tests/prepareTestSupport.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace tolvirak {
namespace {

using testing::registryEntries;
using testing::TrecordingKeyboardLayouts;
using testing::TregistryEntry;
using testing::TtestRegistryPlace;

constexpr auto user = TregistryRoot::currentUser;
// The same identifier as farsiKeyboardLayout, written out so that a changed constant makes the
// tests fail.
const std::u16string persian = u"00000429";

class PrepareOnWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(win32DisplayAvailable())
            << "These tests show windows: run them with an X display (Xvfb) for Wine";
        // The redirect must come before the deletion, or the deletion would hit the real user's
        // keyboard layouts. Deleting the tree makes each test start with no Preload values.
        place.redirectCurrentUser();
        registry.deleteTree(user, u"Keyboard Layout");
        // Only the scripted users answer modal forms, so no test waits for real input.
        toolkit.setScriptedUsersOnly(true);
        toolkit.setScreenshotFolder(TOLVIRAK_SCREENSHOT_DIR);
    }

    std::vector<TregistryEntry> preload() {
        auto entries = registryEntries(registry, user, std::u16string(preloadKey));
        // Drops the rows whose second field is u"(key)", keeping the rows that the tests compare.
        std::erase_if(entries, [](const auto& entry) { return std::get<1>(entry) == u"(key)"; });
        return entries;
    }
    HWND windowOf(const TControl* control) { return static_cast<HWND>(toolkit.windowOf(*control)); }
    // The main form as the program shows it, its buttons waiting for the timer.
    Twin32ScriptedUser atStart() {
        return Twin32ScriptedUser().look([this](TForm& form) {
            auto& mf = static_cast<Tmf&>(form);
            HWND window = windowOf(&mf);
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(IsWindowVisible(window));
            // The WS_EX_APPWINDOW check below follows from setMainFormOnTaskbar(true) in
            // runPrepareKeyboard.
            EXPECT_EQ(GetWindow(window, GW_OWNER), nullptr) << "a main form has no owner";
            const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
            const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
            EXPECT_EQ(style & WS_SYSMENU, 0) << "no buttons in the caption bar";
            EXPECT_NE(exStyle & WS_EX_TOPMOST, 0);
            EXPECT_NE(exStyle & WS_EX_APPWINDOW, 0) << "its own taskbar button";
            RECT client{};
            GetClientRect(window, &client);
            EXPECT_EQ(client.right, 439);
            EXPECT_EQ(client.bottom, 174);
            EXPECT_FALSE(IsWindowEnabled(windowOf(mf.Button2)));
            EXPECT_FALSE(IsWindowEnabled(windowOf(mf.Button3)));
            // Alt+F4 does not close it either.
            SendMessageW(window, WM_CLOSE, 0, 0);
            EXPECT_FALSE(mf.closed());
            EXPECT_TRUE(IsWindowVisible(window));
        });
    }
    // After the wait on the real clock, both buttons can be clicked.
    static Twin32ScriptedUser& afterTheWait(Twin32ScriptedUser& user, PrepareOnWindows& test) {
        // 200 ms beyond the 2000 ms interval, which gives a margin on the real clock.
        return user.wait(2200).look([&test](TForm& form) {
            auto& mf = static_cast<Tmf&>(form);
            EXPECT_TRUE(IsWindowEnabled(test.windowOf(mf.Button2)));
            EXPECT_TRUE(IsWindowEnabled(test.windowOf(mf.Button3)));
            // The timer has switched itself off after its single tick.
            EXPECT_FALSE(mf.buttonTimer->Enabled());
        });
    }

    TtestRegistryPlace place;
    Tregistry& registry = platformRegistry();
    // Members are built in declaration order, so the loop exists before current registers it, and
    // the toolkit is destroyed before both.
    Twin32EventLoop loop;
    TcurrentEventLoop current{loop};
    Twin32ScriptedToolkit toolkit;
    TrecordingKeyboardLayouts layouts;
};

TEST_F(PrepareOnWindows, YesLoadsTheLayoutAndSaysAllIsReady) {
    Twin32ScriptedUser atMain = atStart();
    afterTheWait(atMain, *this).screenshot("prepareMainForm").click("Button3");
    // Modal users answer in the order they were added: first the main form, then the message box
    // it opens.
    toolkit.addModalUser(atMain);
    toolkit.addModalUser(Twin32ScriptedUser()
                             .look([](TForm& box) {
                                 EXPECT_EQ(box.Caption(), prepareProgramTitle);
                                 auto* text =
                                     static_cast<TLabel*>(box.FindComponent("MessageText"));
                                 EXPECT_EQ(text->Caption(), readyMessage());
                             })
                             .screenshot("prepareReadyMessage")
                             .click("OKButton"));
    runPrepareKeyboard(toolkit, {registry, layouts});

    // Every scripted user was used, so each expected form did appear.
    EXPECT_EQ(toolkit.modalUsersLeft(), 0u);
    // Exactly one load, and it carries the activate flag.
    EXPECT_EQ(layouts.loads, (decltype(layouts.loads){{persian, klfActivate}}));
    // SetUp emptied Preload, so the layout takes number "1".
    EXPECT_EQ(preload(),
              (std::vector<TregistryEntry>{{std::u16string(preloadKey), u"1", persian}}));
}

TEST_F(PrepareOnWindows, NoShowsThePictureOverTheHiddenMainForm) {
    HWND mainWindow = nullptr;
    Twin32ScriptedUser atMain = atStart();
    afterTheWait(atMain, *this)
        .look([&](TForm& mf) { mainWindow = windowOf(&mf); })
        .click("Button2");
    toolkit.addModalUser(atMain);
    toolkit.addModalUser(Twin32ScriptedUser()
                             .look([&](TForm& form) {
                                 auto& picture = static_cast<TcomplexScriptForm&>(form);
                                 EXPECT_FALSE(IsWindowVisible(mainWindow));
                                 HWND window = windowOf(&picture);
                                 EXPECT_TRUE(IsWindowVisible(window));
                                 EXPECT_NE(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST,
                                           0);
                                 RECT image{};
                                 GetClientRect(windowOf(picture.Image1), &image);
                                 EXPECT_EQ(image.right, 888);
                                 EXPECT_EQ(image.bottom, 654);
                             })
                             .screenshot("prepareComplexScriptForm")
                             .click("Button1"));
    runPrepareKeyboard(toolkit, {registry, layouts});

    EXPECT_EQ(toolkit.modalUsersLeft(), 0u);
    // The No path never loads or activates a layout.
    EXPECT_TRUE(layouts.loads.empty());
    // The No path writes the same Preload value as the Yes path.
    EXPECT_EQ(preload(),
              (std::vector<TregistryEntry>{{std::u16string(preloadKey), u"1", persian}}));
}

} // namespace
} // namespace tolvirak
