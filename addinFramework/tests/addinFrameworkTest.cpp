/*
 * Tests the add-in module in process: ribbon and command-bar controls that tell program changes
 * from user actions, the error box that catches a handler's exception, handlers that cannot
 * re-enter themselves, key-down routing and keyboard shortcuts, the connection that makes and
 * frees a module, and image lists that decode lazily. The fixture gives each test a fresh module.
 * Tests that need timers or posted messages make a TmanualEventLoop current, so those run only
 * when the test calls runPostedMessages or advance.
 */
#include "addinFramework/addinFrameworkU.h"
#include "platform/events/timerU.h"
#include "platform/text/textU.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace tolvirak {
namespace {

class AddinFramework : public ::testing::Test {
protected:
    TadxCOMAddInModule module;
    AddinFramework() { module.setAddInName(u"tolvirak"); }
};

TEST_F(AddinFramework, FindsRibbonControlsById) {
    auto& button = module.addRibbonControl<TadxRibbonButton>(u"someButton");
    auto& dropDown = module.addRibbonControl<TadxRibbonDropDown>(u"someDropDown");
    // addRibbonControl returns the control it keeps, so FindRibbonControl must give back these
    // same addresses, and nullptr for an id never added.
    EXPECT_EQ(module.FindRibbonControl(u"someButton"), &button);
    EXPECT_EQ(module.FindRibbonControl(u"someDropDown"), &dropDown);
    EXPECT_EQ(module.FindRibbonControl(u"missing"), nullptr);
    EXPECT_EQ(module.WordApp(), nullptr);
}

// A program's change stores and redraws; only the user's action raises the event.
TEST_F(AddinFramework, ProgramChangesRaiseNoEvent) {
    int events = 0;
    auto& edit = module.addRibbonControl<TadxRibbonEditBox>(u"edit");
    auto& dropDown = module.addRibbonControl<TadxRibbonDropDown>(u"dropDown");
    auto& check = module.addRibbonControl<TadxRibbonCheckBox>(u"check");
    // The chained assignment gives all three controls the same counting handler, so any event
    // raised by the program changes below would make events nonzero.
    edit.OnChange = dropDown.OnChange = check.OnClick = [&](TObject*) { ++events; };
    edit.setText(u"salam");
    dropDown.Items().Add(u"id", u"caption");
    dropDown.setSelectedItemIndex(0);
    check.setPressed(true);
    EXPECT_EQ(events, 0);
    EXPECT_EQ(edit.Text(), u"salam");
    EXPECT_GT(dropDown.redrawCount(), 0);
}

TEST_F(AddinFramework, UserActionsSetStateBeforeTheirEvent) {
    auto& check = module.addRibbonControl<TadxRibbonCheckBox>(u"check");
    auto& edit = module.addRibbonControl<TadxRibbonEditBox>(u"edit");
    auto& dropDown = module.addRibbonControl<TadxRibbonDropDown>(u"dropDown");
    std::vector<bool> pressed;
    check.OnClick = [&](TObject* sender) {
        pressed.push_back(static_cast<TadxRibbonCheckBox*>(sender)->Pressed());
    };
    std::u16string seenText;
    edit.OnChange = [&](TObject*) { seenText = edit.Text(); };
    int seenIndex = -1;
    dropDown.OnChange = [&](TObject*) { seenIndex = dropDown.SelectedItemIndex(); };
    dropDown.Items().Add(u"a", u"first");
    dropDown.Items().Add(u"b", u"second");

    // Each user click flips Pressed before OnClick runs, so the handler reads true on the first
    // click and false on the second.
    EXPECT_TRUE(check.userClicks());
    EXPECT_TRUE(check.userClicks());
    EXPECT_EQ(pressed, (std::vector<bool>{true, false}));
    EXPECT_TRUE(edit.userEntersText(u"ketaab"));
    EXPECT_EQ(seenText, u"ketaab");
    EXPECT_TRUE(dropDown.userPicks(1));
    EXPECT_EQ(seenIndex, 1);
    // Index 2 is past the two items, so the pick is refused without an event. A disabled drop-down
    // refuses even a valid index, as seenIndex staying at 1 shows.
    EXPECT_FALSE(dropDown.userPicks(2));
    dropDown.setEnabled(false);
    EXPECT_FALSE(dropDown.userPicks(0));
    EXPECT_EQ(seenIndex, 1);
}

TEST_F(AddinFramework, EscapingExceptionGoesToTheErrorBox) {
    auto& button = module.addRibbonControl<TadxRibbonButton>(u"button");
    button.OnClick = [](TObject*) { throw std::runtime_error("Word refused RtlPara"); };
    std::u16string shown;
    module.OnShowErrorBox = [&](const std::u16string& text) { shown = text; };
    // userClicks reports true because the click was delivered. OnClick's exception is caught and
    // becomes one error box, passed to OnShowErrorBox and recorded: a fixed heading, CRLF, then
    // the exception's message.
    EXPECT_TRUE(button.userClicks());
    EXPECT_EQ(shown, u"tolvirak error: the add-in has fired an exception.\r\nWord refused RtlPara");
    EXPECT_EQ(module.shownErrorBoxes().size(), 1u);
}

// A handler that lets Word's messages run (a modal dialog) cannot start itself again.
TEST_F(AddinFramework, HandlerIsNotStartedAgainWhileItRuns) {
    auto& button = module.addRibbonControl<TadxRibbonButton>(u"button");
    auto& other = module.addRibbonControl<TadxRibbonButton>(u"other");
    int runs = 0;
    int otherRuns = 0;
    other.OnClick = [&](TObject*) { ++otherRuns; };
    button.OnClick = [&](TObject*) {
        ++runs;
        // While this handler runs, a click on the same button is refused and returns false, yet
        // another control's handler runs at once.
        EXPECT_FALSE(button.userClicks());
        EXPECT_TRUE(other.userClicks());
    };
    EXPECT_TRUE(button.userClicks());
    EXPECT_TRUE(button.userClicks());
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(otherRuns, 2);
}

TEST_F(AddinFramework, CommandBarDropDownList) {
    TadxCommandBar bar(&module);
    auto& button = bar.addControl<TadxCommandBarButton>(module);
    auto& list = bar.addControl<TadxCommandBarDropDownList>(module);
    EXPECT_EQ(bar.Controls(0), &button);
    EXPECT_EQ(bar.Controls(1), &list);
    EXPECT_THROW(bar.Controls(2), std::out_of_range);

    list.setItems({u"b", u"c"});
    list.Insert(0, u"a");
    // List indexes start at 1: after Insert(0, "a") the items are a, b, c, and index 1 selects
    // "a".
    list.setListIndex(1);
    EXPECT_EQ(list.Text(), u"a");
    EXPECT_EQ(list.Items(), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    std::u16string chosen;
    list.OnChange = [&](TObject*) { chosen = list.Text(); };
    // Index 3 is the last of the three items; index and text are stored before OnChange reads "c".
    EXPECT_TRUE(list.userChooses(3));
    EXPECT_EQ(chosen, u"c");
    EXPECT_EQ(list.ListIndex(), 3);
    // Index 0 is outside the 1-based range, so the choice is refused; setListIndex past the end
    // throws instead.
    EXPECT_FALSE(list.userChooses(0));
    EXPECT_THROW(list.setListIndex(4), std::out_of_range);
}

TadxKeyDownEventArgs key(int virtualKey, bool ctrl = false, std::uint32_t flags = 1) {
    TadxKeyDownEventArgs args;
    args.Ctrl = ctrl;
    args.VirtualKey = virtualKey;
    args.KeyStrokeFlags = static_cast<std::int32_t>(flags);
    return args;
}

TEST_F(AddinFramework, KeyDownReachesTheHandlerOncePerPress) {
    struct Tcase {
        const char* name;
        std::uint32_t flags;
        bool handles;
        bool throws;
        int events;
        bool toWord;
    };
    // Only a first press reaches OnKeyDown; release and auto-repeat flags skip the handler and let
    // the key go to Word. Handled keeps a key from Word, unless the handler throws after setting
    // it.
    const Tcase cases[] = {
        {"press", 1, false, false, 1, true},
        {"handled press", 1, true, false, 1, false},
        {"release", 1 | keyStrokeReleased | keyStrokeWasDown, true, false, 0, true},
        {"auto-repeat", 1 | keyStrokeWasDown, true, false, 0, true},
        {"exception after Handled", 1, true, true, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int events = 0;
        module.OnKeyDown = [&](TObject* sender, TadxKeyDownEventArgs& args) {
            EXPECT_EQ(sender, &module);
            EXPECT_FALSE(args.Handled);
            ++events;
            args.Handled = c.handles;
            if (c.throws) throw std::runtime_error("Word refused Selection.Start");
        };
        EXPECT_EQ(module.keyDown(key('A', false, c.flags)), c.toWord);
        EXPECT_EQ(events, c.events);
    }
    EXPECT_TRUE(module.shownErrorBoxes().empty()) << "a key handler's exception is dropped";
}

TEST_F(AddinFramework, ShortcutTakesItsKeyAndActsFromAPostedMessage) {
    TmanualEventLoop loop;
    TcurrentEventLoop current(loop);
    auto* shortcut = new TadxKeyboardShortcut(module);
    shortcut->setShortcutText(u"Ctrl+T");
    module.setHandleShortcuts(true);
    std::vector<int> keys;
    module.OnKeyDown = [&](TObject*, TadxKeyDownEventArgs& args) {
        keys.push_back(args.VirtualKey);
    };
    int actions = 0;
    shortcut->OnAction = [&](TObject* sender) {
        EXPECT_EQ(sender, shortcut);
        ++actions;
    };

    // A matching Ctrl+T is kept from Word (false) and never reaches OnKeyDown, but OnAction is
    // only posted to the current loop.
    EXPECT_FALSE(module.keyDown(key('T', true)));
    EXPECT_FALSE(module.keyDown(key('T', true, 1 | keyStrokeWasDown))) << "held, acts once";
    EXPECT_EQ(actions, 0) << "not inside the key message";
    loop.runPostedMessages();
    EXPECT_EQ(actions, 1);

    auto ctrlShiftT = key('T', true);
    ctrlShiftT.Shift = true;
    // The extra Shift makes Ctrl+Shift+T not match, so it goes to OnKeyDown and on to Word; so do
    // plain T and Ctrl by itself.
    EXPECT_TRUE(module.keyDown(ctrlShiftT));
    EXPECT_TRUE(module.keyDown(key('T')));
    EXPECT_TRUE(module.keyDown(key(0x11, true))) << "Ctrl alone";
    module.setHandleShortcuts(false);
    EXPECT_TRUE(module.keyDown(key('T', true)));
    loop.runPostedMessages();
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(keys, (std::vector<int>{'T', 'T', 0x11, 'T'}));

    module.setHandleShortcuts(true);
    shortcut->OnAction = [](TObject*) { throw std::runtime_error("Word refused Expand"); };
    EXPECT_FALSE(module.keyDown(key('T', true)));
    // The action's exception is caught when the posted message runs and shown with the same
    // heading as a handler's exception.
    loop.runPostedMessages();
    ASSERT_EQ(module.shownErrorBoxes().size(), 1u);
    EXPECT_EQ(module.shownErrorBoxes()[0],
              u"tolvirak error: the add-in has fired an exception.\r\nWord refused Expand");

    // This press posts an action, but the shortcut is freed before the loop runs, so no action
    // runs and no box is added.
    EXPECT_FALSE(module.keyDown(key('T', true)));
    delete shortcut;
    loop.runPostedMessages();
    EXPECT_EQ(module.shownErrorBoxes().size(), 1u) << "no action of a freed shortcut";
}

TEST(KeyboardShortcut, ShortcutText) {
    TadxCOMAddInModule module;
    TadxKeyboardShortcut shortcut(module);
    const auto pressed = [&](int virtualKey, bool ctrl, bool alt, bool shift) {
        TadxKeyDownEventArgs args;
        args.VirtualKey = virtualKey;
        args.Ctrl = ctrl;
        args.Alt = alt;
        args.Shift = shift;
        return shortcut.matches(args);
    };
    shortcut.setShortcutText(u"ctrl+shift+F12");
    // Modifier names match regardless of case, and matching needs exactly the named modifiers, so
    // the extra Alt below fails. The test pairs F12 with virtual key 0x7B.
    EXPECT_TRUE(pressed(0x7B, true, false, true));
    EXPECT_FALSE(pressed(0x7B, true, true, true));
    shortcut.setShortcutText(u"Alt+7");
    EXPECT_TRUE(pressed('7', false, true, false));
    // Refused texts: empty, a modifier with no key or a trailing plus, two keys, a repeated
    // modifier, a modifier after the key, F0 and F25, and Space.
    for (const char16_t* bad : {u"", u"Ctrl+", u"Ctrl", u"T+T", u"Ctrl+Ctrl+T", u"T+Ctrl", u"F25",
                                u"F0", u"Ctrl+Space"}) {
        SCOPED_TRACE(encodeUtf8(bad));
        EXPECT_THROW(shortcut.setShortcutText(bad), std::invalid_argument);
    }
    EXPECT_EQ(shortcut.ShortcutText(), u"Alt+7") << "a refused text changes nothing";
}

// A module that counts its ticks and records what it saw while being made.
class TcountingModule : public TadxCOMAddInModule {
public:
    TcountingModule(int& ticks, bool& wordAtCreate, bool failCreate) {
        setAddInName(u"tolvirak");
        // OnCreate reads WordApp first, then makes a timer owned by the module, then throws when
        // asked, so even a failed creation leaves that timer for the module to free.
        OnCreate = [&ticks, &wordAtCreate, failCreate, this](TObject*) {
            wordAtCreate = WordApp() != nullptr;
            auto* timer = new TTimer(this);
            timer->setInterval(100);
            timer->OnTimer = [&ticks](TObject*) { ++ticks; };
            if (failCreate) throw std::runtime_error("combined.txt cannot be read");
        };
    }
};

TEST(AddinConnection, MakesTheModuleAtConnectionAndFreesItAtDisconnection) {
    TmanualEventLoop loop;
    TcurrentEventLoop current(loop);
    int ticks = 0;
    int made = 0;
    bool wordAtCreate = true;
    bool failCreate = false;
    TadxAddinConnection connection([&] {
        ++made;
        return std::make_unique<TcountingModule>(ticks, wordAtCreate, failCreate);
    });
    EXPECT_EQ(connection.module(), nullptr);
    EXPECT_TRUE(connection.keyDown(key('A')));

    // The Word pointer is empty, so WordApp is still null when OnCreate runs and wordAtCreate
    // turns false.
    const auto word = std::shared_ptr<TWordApplication>();
    connection.connect(word);
    ASSERT_NE(connection.module(), nullptr);
    EXPECT_FALSE(wordAtCreate);
    // A second connect while connected throws logic_error without making another module, so made
    // stays 1.
    EXPECT_THROW(connection.connect(word), std::logic_error);
    EXPECT_EQ(made, 1);
    loop.advance(250);
    EXPECT_EQ(ticks, 2);

    connection.disconnect();
    EXPECT_EQ(connection.module(), nullptr);
    EXPECT_EQ(loop.runningTimers(), 0u);
    loop.advance(1000);
    EXPECT_EQ(ticks, 2) << "the module's timer went with it";
    connection.disconnect();

    failCreate = true;
    connection.connect(word);
    ASSERT_NE(connection.module(), nullptr) << "made all the same";
    // OnCreate's exception becomes the module's one error box, holding the message alone without
    // the heading used for handler exceptions.
    EXPECT_EQ(connection.module()->shownErrorBoxes(),
              std::vector<std::u16string>{u"combined.txt cannot be read"});
    EXPECT_EQ(made, 2);
}

TEST(ImageList, PicturesAreDecodedWhenFirstAskedFor) {
    std::ifstream file(std::string(TOLVIRAK_DATA_DIR) + "/pictures/glyphLogo.png",
                       std::ios::binary);
    const std::vector<std::uint8_t> glyph{std::istreambuf_iterator<char>(file), {}};
    ASSERT_FALSE(glyph.empty());
    const std::vector<std::uint8_t> damaged(glyph.begin(), glyph.begin() + glyph.size() / 2);

    TImageList list(nullptr);
    list.setSize(16, 16);
    // Add returns each picture's index without decoding, so the truncated bytes are accepted too.
    EXPECT_EQ(list.Add(TembeddedPngPicture(glyph)), 0);
    EXPECT_EQ(list.Add(TembeddedPngPicture(damaged)), 1); // nothing is decoded yet
    EXPECT_THROW(list.setSize(32, 32), std::logic_error);
    EXPECT_EQ(list.Picture(0).Width, 16);
    // Picture decodes on first call and afterwards returns the same stored picture; the damaged
    // one fails only when first asked for.
    EXPECT_EQ(&list.Picture(0), &list.Picture(0)); // decoded once
    EXPECT_THROW(list.Picture(1), EpictureError);
    EXPECT_THROW(list.Picture(2), std::out_of_range);

    TImageList large(nullptr);
    large.setSize(32, 32);
    large.Add(TembeddedPngPicture(glyph));
    // The glyph that decoded at width 16 above is refused with invalid_argument in a 32 by 32
    // list, again only when first asked for.
    EXPECT_THROW(large.Picture(0), std::invalid_argument);
}

} // namespace
} // namespace tolvirak
