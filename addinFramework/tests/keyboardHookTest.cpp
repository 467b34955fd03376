/*
 * Tests TkeyboardHook by typing real keys into a focused TtypingWindow and comparing what the
 * handler saw with what reached the window. The window's loop peeks at each message before taking
 * it. Each test builds a key sequence with press and with, types it, then checks the handler's
 * records against windowKeys and windowText. SetUp makes and focuses the window and TearDown
 * destroys it. Each hook is a local of its test body, so it is freed before TearDown and the
 * thread is free for the next test's hook. Handlers skip the end mark and tell presses from
 * releases by the keyStrokeReleased flag.
 */
#include "addinFramework/windows/keyboardHookU.h"
#include "platform/events/windows/win32EventLoopU.h"
#include "tests/support/windows/typingWindow.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace tolvirak {
namespace {

using testing::keyInput;
using testing::TmessageTaking;
using testing::TtypingWindow;
using Tkey = testing::TtypedKey;

// A key going down and then up; the second field set to true is what the tests use for the
// release.
std::vector<Tkey> press(WORD virtualKey) {
    return {{virtualKey}, {virtualKey, true}};
}

// Wraps keys in the modifier's press and release, so with(VK_CONTROL, with(VK_MENU, press('C')))
// gives Ctrl down, Alt down, C down, C up, Alt up, Ctrl up.
std::vector<Tkey> with(WORD modifier, std::vector<Tkey> keys) {
    keys.insert(keys.begin(), {modifier});
    keys.push_back({modifier, true});
    return keys;
}

// Marks the end of what a test typed; hidden from the records.
constexpr WORD vkEndMark = TtypingWindow::endMark;

// KeyStrokeFlags carries the key message's lParam, so presses and auto-repeats have this flag
// clear and releases have it set.
bool released(const TadxKeyDownEventArgs& args) {
    return (static_cast<std::uint32_t>(args.KeyStrokeFlags) & keyStrokeReleased) != 0;
}

// A focused window of the test: what reaches it of the keys typed. Its
// message loop peeks at each message before taking it, as Word's does.
class KeyboardHook : public ::testing::Test {
protected:
    // Optional so that SetUp can build it with a procedure that captures this, and TearDown can
    // destroy it explicitly.
    std::optional<TtypingWindow> window;
    // The wParam of each key-down message that reached the window, in order.
    std::vector<WPARAM> windowKeys;
    std::u16string windowText;

    void SetUp() override {
        window.emplace(
            L"Keys",
            [this](UINT message, WPARAM wParam, LPARAM) {
                // True marks a message as taken by the test; the WM_SYSCHAR case shows this keeps
                // default handling away, and every other message gets false.
                switch (message) {
                case WM_KEYDOWN:
                // With Alt held, Windows sends key presses as WM_SYSKEYDOWN, so both kinds count
                // as keys that reached the window.
                case WM_SYSKEYDOWN: windowKeys.push_back(wParam); return true;
                case WM_KEYUP:
                case WM_SYSKEYUP: return true;
                // wParam holds one UTF-16 unit of the character that the key produced.
                case WM_CHAR: windowText.push_back(static_cast<char16_t>(wParam)); return true;
                // Alt alone would open the window's menu.
                case WM_SYSCHAR: return true;
                }
                return false;
            },
            TmessageTaking::peekFirst);
        // Asserting in SetUp ends the test early, because without a focused window no typed key
        // would reach it.
        ASSERT_NE(window->handle(), nullptr);
        ASSERT_TRUE(window->focus()) << "no keyboard focus";
    }

    void TearDown() override { window.reset(); }

    void type(const std::vector<Tkey>& keys) { window->type(keys); }
};

// Records what reaches the handler, and keeps X from the window.
struct Trecorder {
    std::vector<TadxKeyDownEventArgs> keys;
    // False keeps the key from the window, so both the press and the release of X are kept from
    // it.
    bool operator()(const TadxKeyDownEventArgs& args) {
        if (args.VirtualKey != vkEndMark) keys.push_back(args);
        return args.VirtualKey != 'X';
    }
    // Keeps every record without the release flag, including auto-repeats.
    std::vector<TadxKeyDownEventArgs> presses() const {
        std::vector<TadxKeyDownEventArgs> found;
        for (const auto& key : keys) {
            if (!released(key)) found.push_back(key);
        }
        return found;
    }
};

TEST_F(KeyboardHook, EachKeyMessageReachesTheHandlerOnceWithItsModifiersAndFlags) {
    // Shared because the hook copies its handler for each key, and every copy must write into the
    // same record.
    auto recorder = std::make_shared<Trecorder>();
    TkeyboardHook hook([recorder](const TadxKeyDownEventArgs& args) { return (*recorder)(args); });
    std::vector<Tkey> keys = press('A');
    for (const auto& part : {with(VK_SHIFT, press('B')),
                             {{'B'}, {'B'}, {'B', true}},
                             press('X'),
                             {{VK_RIGHT, false, true}, {VK_RIGHT, true, true}},
                             with(VK_CONTROL, with(VK_MENU, press('C')))}) {
        keys.insert(keys.end(), part.begin(), part.end());
    }
    type(keys);

    struct Tpress {
        int virtualKey;
        bool ctrl, alt, shift, repeat;
    };
    // Key states lag the key itself: a modifier's own press still shows the modifier as up. For
    // example, VK_MENU sees Ctrl but not Alt, and C sees both.
    const Tpress expected[] = {
        {'A', false, false, false, false},      {VK_SHIFT, false, false, false, false},
        {'B', false, false, true, false},       {'B', false, false, false, false},
        {'B', false, false, false, true},       {'X', false, false, false, false},
        {VK_RIGHT, false, false, false, false}, {VK_CONTROL, false, false, false, false},
        {VK_MENU, true, false, false, false},   {'C', true, true, false, false},
    };
    const auto presses = recorder->presses();
    ASSERT_EQ(presses.size(), std::size(expected));
    for (std::size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "press " << i);
        const auto& press = presses[i];
        const auto flags = static_cast<std::uint32_t>(press.KeyStrokeFlags);
        EXPECT_EQ(press.VirtualKey, expected[i].virtualKey);
        EXPECT_EQ(press.Ctrl, expected[i].ctrl);
        EXPECT_EQ(press.Alt, expected[i].alt);
        EXPECT_EQ(press.Shift, expected[i].shift);
        EXPECT_FALSE(press.Handled);
        EXPECT_EQ((flags & keyStrokeWasDown) != 0, expected[i].repeat);
        // The low 16 bits hold the repeat count, which is 1 here because each repeat is typed as
        // its own message.
        EXPECT_EQ(flags & 0xFFFFu, 1u) << "repeat count";
        // Bits 16 to 23 hold the scan code, which must match the one that Windows maps from the
        // virtual key.
        EXPECT_EQ((flags >> 16) & 0xFFu, MapVirtualKeyW(press.VirtualKey, MAPVK_VK_TO_VSC));
        EXPECT_EQ((flags >> 24) & 1u, press.VirtualKey == VK_RIGHT ? 1u : 0u) << "extended";
    }
    // Bit 29 is the context code, which is set while Alt is down; the last press is C under Ctrl
    // and Alt.
    EXPECT_TRUE((static_cast<std::uint32_t>(presses.back().KeyStrokeFlags) >> 29) & 1u)
        << "context bit: Alt is down";
    // The releases reach the handler as well, one for each key.
    EXPECT_EQ(recorder->keys.size() - presses.size(), 9u);
    for (const auto& key : recorder->keys) {
        if (released(key)) {
            // A release always follows a down state, so its wasDown flag is always set.
            EXPECT_TRUE(static_cast<std::uint32_t>(key.KeyStrokeFlags) & keyStrokeWasDown);
        }
    }

    const std::vector<WPARAM> reached = {'A',      VK_SHIFT,   'B',     'B', 'B',
                                         VK_RIGHT, VK_CONTROL, VK_MENU, 'C'};
    EXPECT_EQ(windowKeys, reached) << "X was kept from the window";
    // The string comes from A as a, Shift+B as B and the two B downs as bb. X was kept from the
    // window, and Right and Ctrl+Alt+C give no character.
    EXPECT_EQ(windowText, u"aBbb");
}

// A module with the shortcut Ctrl+T: what its key handler saw, and for each
// run of the shortcut's action whether it ran inside the keyboard hook.
struct TshortcutRecord {
    std::vector<int> keys;
    std::vector<bool> actionsInsideHook;
    // Set by the test's handler around connection.keyDown, so the action can tell whether it runs
    // during that call.
    bool insideHook = false;
};

class TshortcutModule : public TadxCOMAddInModule {
public:
    explicit TshortcutModule(TshortcutRecord& record) {
        setHandleShortcuts(true);
        auto* shortcut = new TadxKeyboardShortcut(*this);
        shortcut->setShortcutText(u"Ctrl+T");
        // Captures the record by reference, so the record must outlive the module; in the test it
        // is declared before the connection.
        shortcut->OnAction = [&record](TObject*) {
            record.actionsInsideHook.push_back(record.insideHook);
        };
        OnKeyDown = [&record](TObject*, TadxKeyDownEventArgs& args) {
            if (args.VirtualKey != vkEndMark) record.keys.push_back(args.VirtualKey);
        };
    }
};

// The typed sequence is Ctrl+T, a plain T, Ctrl held over two T downs, then A. Only the plain T
// and A should reach the window as characters.
TEST_F(KeyboardHook, TheShortcutTakesItsKeyAndActsFromAPostedMessage) {
    Twin32EventLoop loop;
    // Makes loop the current event loop, so the shortcut's action runs from a message posted to it
    // rather than inside the hook.
    TcurrentEventLoop currentLoop(loop);
    TshortcutRecord record;
    TadxAddinConnection connection([&] { return std::make_unique<TshortcutModule>(record); });
    connection.connect(nullptr);
    // The hook hands each key to the connection, the way TadxOfficeAddin does.
    TkeyboardHook hook([&](const TadxKeyDownEventArgs& args) {
        record.insideHook = true;
        const bool goesOn = connection.keyDown(args);
        record.insideHook = false;
        return goesOn;
    });

    std::vector<Tkey> keys = with(VK_CONTROL, press('T'));
    for (const auto& part :
         {press('T'), with(VK_CONTROL, {{'T'}, {'T'}, {'T', true}}), press('A')}) {
        keys.insert(keys.end(), part.begin(), part.end());
    }
    type(keys);

    // The first Ctrl+T gives one run. The held Ctrl+T gives one more, because its auto-repeat
    // starts none.
    EXPECT_EQ(record.actionsInsideHook, std::vector<bool>({false, false}))
        << "once for each press, held or not, and after the hook has returned";
    // The Ctrl+T keys went to the shortcut and never reached OnKeyDown, and releases are not
    // listed.
    EXPECT_EQ(record.keys, std::vector<int>({VK_CONTROL, 'T', VK_CONTROL, 'A'}));
    const std::vector<WPARAM> reached = {VK_CONTROL, 'T', VK_CONTROL, 'A'};
    EXPECT_EQ(windowKeys, reached);
    EXPECT_EQ(windowText, u"ta") << "no Ctrl+T character";
    // Every message that the shortcut posted has been run.
    EXPECT_EQ(loop.pendingMessages(), 0u);
}

// E and F throw, X is kept from the window, and G shows that the hook is still set after both
// throws.
TEST_F(KeyboardHook, AFailingHandlerLetsTheKeyThroughAndTheHookStays) {
    std::vector<int> seen;
    TkeyboardHook hook([&](const TadxKeyDownEventArgs& args) {
        // Releases and the end mark go on at once, so seen lists only presses.
        if (released(args) || args.VirtualKey == vkEndMark) return true;
        seen.push_back(args.VirtualKey);
        if (args.VirtualKey == 'E') throw std::runtime_error("Word refused the range");
        if (args.VirtualKey == 'F') throw 42;
        return args.VirtualKey != 'X';
    });
    std::vector<Tkey> keys;
    for (WORD key : {'E', 'F', 'X', 'G'}) {
        const auto typed = press(key);
        keys.insert(keys.end(), typed.begin(), typed.end());
    }
    type(keys);
    EXPECT_EQ(seen, std::vector<int>({'E', 'F', 'X', 'G'}));
    // The characters of E and F still arrive, because the hook procedure catches any exception and
    // lets the key go on.
    EXPECT_EQ(windowText, u"efg");
}

TEST_F(KeyboardHook, OneHookPerThreadUntilItIsFreed) {
    auto recorder = std::make_shared<Trecorder>();
    const auto record = [recorder](const TadxKeyDownEventArgs& args) { return (*recorder)(args); };
    auto hook = std::make_unique<TkeyboardHook>(record);
    // The temporary hook fails while the first one is still alive on this thread.
    EXPECT_THROW(TkeyboardHook{record}, std::logic_error);
    type(press('X'));
    EXPECT_EQ(recorder->presses().size(), 1u);
    EXPECT_EQ(windowText, u"");

    hook.reset();
    type(press('X'));
    EXPECT_EQ(recorder->presses().size(), 1u) << "the freed hook saw no more keys";
    EXPECT_EQ(windowText, u"x");
    // Once the first hook is freed, a new one may be set; this temporary is freed again at the end
    // of the statement.
    EXPECT_NO_THROW(TkeyboardHook{record});
}

// The handler frees its own hook during the call. This works because the hook procedure runs a
// copy of the handler, which keeps this lambda alive until it returns.
TEST_F(KeyboardHook, AHandlerMayFreeTheHook) {
    std::vector<int> seen;
    std::unique_ptr<TkeyboardHook> hook;
    hook = std::make_unique<TkeyboardHook>([&](const TadxKeyDownEventArgs& args) {
        if (released(args) || args.VirtualKey == vkEndMark) return true;
        seen.push_back(args.VirtualKey);
        hook.reset(); // Word disconnects the add-in
        // False keeps D from the window. E comes after the hook is gone, so it reaches the window
        // unseen.
        return false;
    });
    std::vector<Tkey> keys = press('D');
    const auto next = press('E');
    keys.insert(keys.end(), next.begin(), next.end());
    type(keys);
    EXPECT_EQ(seen, std::vector<int>({'D'}));
    EXPECT_EQ(windowText, u"e");
}

// The handler types B and pumps messages until B's character arrives. B is taken while the handler
// is still running, so it passes by the hook.
TEST_F(KeyboardHook, AKeyTakenByAMessageLoopInsideTheHandlerGoesOnAlone) {
    std::vector<int> seen;
    TkeyboardHook hook([&](const TadxKeyDownEventArgs& args) {
        if (released(args) || args.VirtualKey == vkEndMark) return true;
        seen.push_back(args.VirtualKey);
        INPUT keys[] = {keyInput({'B'}), keyInput({'B', true})};
        EXPECT_EQ(SendInput(2, keys, sizeof(INPUT)), 2u);
        EXPECT_TRUE(window->runMessagesUntil(
            [&] { return windowText.find(u'b') != std::u16string::npos; }));
        return true;
    });
    type(press('A'));
    EXPECT_EQ(seen, std::vector<int>({'A'}));
    // The size in the message is there to help when a stray or doubled character appears.
    EXPECT_EQ(std::count(windowText.begin(), windowText.end(), u'a'), 1) << windowText.size();
    EXPECT_EQ(std::count(windowText.begin(), windowText.end(), u'b'), 1);
}

// A hook for one window class hands on the keys typed into a window of it;
// those of another window of the thread go on unseen.
TEST_F(KeyboardHook, AHookForAWindowClassSeesNoOtherWindowsKeys) {
    auto recorder = std::make_shared<Trecorder>();
    // Only the fixture window's class and the windows inside it are watched.
    TkeyboardHook hook([recorder](const TadxKeyDownEventArgs& args) { return (*recorder)(args); },
                       u"TolvirakTypingWindow");
    std::u16string otherText;
    TtypingWindow other(
        L"Other",
        [&](UINT message, WPARAM wParam, LPARAM) {
            if (message == WM_CHAR) otherText.push_back(static_cast<char16_t>(wParam));
            return message == WM_CHAR;
        },
        TmessageTaking::peekFirst, L"TolvirakOtherWindow");
    ASSERT_TRUE(other.focus()) << "no keyboard focus";
    other.type(press('X'));
    // No record at all, neither press nor release, came from the top-level window of the other
    // class.
    EXPECT_TRUE(recorder->keys.empty());
    EXPECT_EQ(otherText, u"x");

    ASSERT_TRUE(window->focus());
    type(press('X'));
    EXPECT_EQ(recorder->presses().size(), 1u);
    EXPECT_EQ(windowText, u"") << "X was kept from the window of the class";

    // A window inside one of the class is the class's too.
    std::u16string childText;
    // A child of the fixture window, with the other class. The focus check walks up the parents
    // and finds the watched class.
    TtypingWindow child(
        L"Child",
        [&](UINT message, WPARAM wParam, LPARAM) {
            if (message == WM_CHAR) childText.push_back(static_cast<char16_t>(wParam));
            return message == WM_CHAR;
        },
        TmessageTaking::peekFirst, L"TolvirakOtherWindow", window->handle());
    ASSERT_TRUE(child.focus()) << "no keyboard focus";
    child.type(press('X'));
    child.type(press('A'));
    // The X and A typed into the child are seen as well, which brings the presses to three. X is
    // kept from the child and A reaches it.
    EXPECT_EQ(recorder->presses().size(), 3u);
    EXPECT_EQ(childText, u"a");
}

} // namespace
} // namespace tolvirak
