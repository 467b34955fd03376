/*
 * Tests how the add-in host routes Word's key presses through a module's OnKeyDown handler and its
 * keyboard shortcuts, and what Word then types. TkeyModule records each key event it receives and
 * acts on a few of them. The fixture creates Word and a document before the host and connects the
 * host in its constructor. A manual event loop is the current loop, so posted shortcut actions and
 * timer ticks run only when a test advances it.
 */
#include "hosts/wordsim/addinHost.h"
#include "platform/events/timerU.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tolvirak {
namespace {

using wordsim::TkeyStroke;
using wordsim::vkSpace;

// An add-in whose key handler keeps X from Word, fails at E and writes a
// virtual space at Ctrl+Space; "Ctrl+T" writes "[T]"; a timer of its own
// counts 100 ms ticks.
class TkeyModule : public TadxCOMAddInModule {
public:
    std::vector<TadxKeyDownEventArgs> keys;
    int ticks = 0;

    TkeyModule() {
        setHandleShortcuts(true);
        auto* shortcut = new TadxKeyboardShortcut(*this);
        shortcut->setShortcutText(u"Ctrl+T");
        shortcut->OnAction = [this](TObject*) { write(u"[T]"); };
        OnKeyDown = [this](TObject*, TadxKeyDownEventArgs& args) {
            keys.push_back(args);
            // For E, Handled is set before the throw, yet the first test shows that Word still
            // types E: a failing handler lets the key through.
            if (args.VirtualKey == 'X') args.Handled = true;
            if (args.VirtualKey == 'E') {
                args.Handled = true;
                throw std::runtime_error("Word refused Selection.End");
            }
            // Word itself types nothing for Ctrl+Space; U+200C is the only text it produces.
            if (args.VirtualKey == vkSpace && args.Ctrl) write(u"\u200C");
        };
        // Ticks only while the module lives; the last test checks that disconnection stops it.
        auto* timer = new TTimer(this);
        timer->setInterval(100);
        timer->OnTimer = [this](TObject*) { ++ticks; };
    }

private:
    void write(const std::u16string& text) {
        // Collapsing to the end leaves the caret behind the written text, so later typing follows
        // it; the Ctrl+Space test expects the selection at 3.
        auto selection = WordApp()->Selection();
        selection->setText(text);
        selection->Collapse(wdCollapseEnd);
    }
};

class AddinKeys : public ::testing::Test {
protected:
    // Members initialize in declaration order: the loop becomes current first, and word and
    // document exist before the host receives word.
    TmanualEventLoop loop;
    TcurrentEventLoop currentLoop{loop};
    std::shared_ptr<TwordSim> word = std::make_shared<TwordSim>();
    TwordSimDocument& document = word->newDocument();
    TwordSimAddinHost host{word, [] { return std::make_unique<TkeyModule>(); }};

    AddinKeys() { host.connect(); }
    TkeyModule& module() { return *static_cast<TkeyModule*>(host.module()); }
};

TEST_F(AddinKeys, WordTypesWhatTheHandlerLetThrough) {
    word->typeText(u"aXeE");
    // The fields read as key, Shift, Ctrl, Alt and, in the next test, auto-repeat; Word types no
    // character for Alt+Shift+B.
    word->pressKey({'B', true, false, true});
    EXPECT_EQ(document.text(), u"aeE\r") << "X kept from Word; E's handler failed";
    const auto& keys = module().keys;
    // The four typed characters plus Alt+Shift+B; the X that Word never typed still reached the
    // module.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0].VirtualKey, 'A');
    EXPECT_FALSE(keys[0].Shift);
    EXPECT_TRUE(keys[3].Shift);
    EXPECT_EQ(keys[3].VirtualKey, 'E');
    EXPECT_TRUE(keys[4].Shift && keys[4].Alt && !keys[4].Ctrl);
    for (const auto& key : keys) {
        EXPECT_EQ(static_cast<std::uint32_t>(key.KeyStrokeFlags) & keyStrokeReleased, 0u);
    }
}

TEST_F(AddinKeys, AutoRepeatReachesWordAlone) {
    word->pressKey({vkSpace});
    // Word types repeated keys without passing them to the module, even X, which the handler would
    // otherwise keep from Word.
    word->pressKey({vkSpace, false, false, false, true});
    word->pressKey({'X', false, false, false, true});
    EXPECT_EQ(document.text(), u"  x\r");
    EXPECT_EQ(module().keys.size(), 1u);
}

TEST_F(AddinKeys, CtrlSpaceTypesNothingAfterTheAddin) {
    word->typeText(u"ab");
    word->pressKey({vkSpace, false, true});
    EXPECT_EQ(document.text(), u"ab\u200C\r");
    EXPECT_EQ(word->Selection()->Start(), 3);
    EXPECT_TRUE(module().keys.back().Ctrl);
}

TEST_F(AddinKeys, ShortcutIsSwallowedAndActsAfterTheKey) {
    word->typeText(u"ab");
    word->pressKey({'T', false, true});
    EXPECT_EQ(document.text(), u"ab\r");
    EXPECT_EQ(module().keys.size(), 2u) << "no key event for the shortcut";
    // The shortcut's action was posted and runs only when the loop advances.
    loop.advance(0);
    EXPECT_EQ(document.text(), u"ab[T]\r");
    word->pressKey({'T', true, true});
    EXPECT_EQ(module().keys.size(), 3u) << "Ctrl+Shift+T is no shortcut";
}

TEST_F(AddinKeys, DisconnectionFreesTheModuleAndItsTimers) {
    loop.advance(250);
    // 250 ms of a 100 ms timer gives two ticks.
    EXPECT_EQ(module().ticks, 2);
    // Posts the shortcut's action, which the disconnection then drops.
    word->pressKey({'T', false, true});
    host.disconnect();
    EXPECT_EQ(host.module(), nullptr);
    EXPECT_EQ(loop.runningTimers(), 0u);
    loop.advance(1000);
    EXPECT_EQ(document.text(), u"\r") << "the posted action went with the module";
    word->typeText(u"x");
    EXPECT_EQ(document.text(), u"x\r") << "keys go straight to Word";

    // Reconnecting creates a new module from the factory, so its X handling applies again.
    host.connect();
    EXPECT_TRUE(module().keys.empty()) << "a new module";
    word->typeText(u"X");
    EXPECT_EQ(document.text(), u"x\r");
}

} // namespace
} // namespace tolvirak
