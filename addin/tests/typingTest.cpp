#include "addin/tests/controllerFixture.h"
#include "platform/text/textU.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::ControllerFixture;
using wordsim::TkeyStroke;
using wordsim::vkReturn;
using wordsim::vkSpace;

const std::u16string salam = u"سلام";
const std::u16string ketab = u"کتاب";
const std::u16string o = u"او";
const std::u16string raft = u"رفت";
const std::u16string khoob = u"خوب";
const std::u16string donya = u"دنیا";
const std::u16string chetori = u"چطوری";

constexpr TkeyboardLayoutHandle usHandle = 0x04090409;
constexpr TkeyboardLayoutHandle persianHandle = 0x04290429;
constexpr TkeyboardLayoutHandle otherPersianHandle = 0xF03A0429;

class Typing : public ControllerFixture {
protected:
    Typing()
        : ControllerFixture({{u"salam", salam},
                             {u"ketab", ketab},
                             {u"o", o},
                             {u"raft", raft},
                             {u"khoob", khoob},
                             {u"chetori", chetori}}) {}

    // Word connected, an empty document, automatic conversion switched on
    // by its button (Persian digits with it).
    void startTyping() {
        connect();
        newDocument();
        ASSERT_TRUE(control<TadxRibbonButton>(u"automaticConversionRibbonButton").userClicks());
        ASSERT_TRUE(controller->automaticConversion());
    }
    int calls(const std::string& member) {
        const auto& log = word->callLog();
        return static_cast<int>(std::count(log.begin(), log.end(), member));
    }
    bool timerRunning() { return controller->typingTimer()->Enabled(); }
    // Types text key by key; a backspace character presses Backspace.
    void typeKeys(std::u16string_view keys) {
        for (const char16_t key : keys) {
            if (key == u'\b') {
                press(wordsim::vkBack);
            } else {
                type(std::u16string_view(&key, 1));
            }
        }
    }
    TkeyboardLayoutHandle activeLayout() { return word->keyboardLayouts().GetKeyboardLayout(0); }
    // A Persian layout active (the standard one by default), US English the
    // previous one.
    void persianActive(const wordsim::TkeyboardLayout& persian = wordsim::persianKeyboardLayout()) {
        word->keyboardLayouts().setLayouts({&persian, &wordsim::usEnglishKeyboardLayout()});
    }
};

// What the user sees when typing with automatic conversion on, key by key.
TEST_F(Typing, ConvertsTheWordBeforeSpaceOrEnter) {
    struct Tcase {
        const char* name;
        std::u16string typed;
        bool ctrlSpace; // Ctrl+Space after typed
        const wordsim::TkeyboardLayout& layout;
        std::u16string text;
        int caret;
        std::u16string runsAtKey;
        std::u16string runsAfterTick;
        bool paragraphRightToLeft;
        bool ticks;
    };
    const auto& us = wordsim::usEnglishKeyboardLayout();
    const Tcase cases[] = {
        {"Latin word, Space", u"salam ", false, us, salam + u" \r", 5, u"......", u"...RR.", true,
         true},
        {"Latin word, Enter", u"salam\r", false, us, salam + u"\r\r", 5, u"......", u"......", true,
         false},
        {"word and joining mark, Space", u"salam. ", false, us, salam + u". \r", 6, u"....RR.",
         u"....RR.", true, true},
        {"Persian word, Space", salam + u" ", false, wordsim::otherPersianKeyboardLayout(),
         salam + u" \r", 5, u"......", u"...RR.", false, true},
        {"digits, Space", u"12 ", false, us, u"۱۲ \r", 3, u"....", u".RR.", false, true},
        {"Latin word, Ctrl+Space", u"salam", true, us, salam + u"\u200C\r", 5, u"......", u"...RR.",
         true, true},
    };
    startTyping();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        newDocument();
        document().setParagraphRightToLeft(0, false);
        word->keyboardLayouts().setLayouts({&row.layout});
        type(row.typed);
        if (row.ctrlSpace) {
            press(vkSpace, false, true);
        }
        EXPECT_EQ(text(), row.text);
        EXPECT_EQ(selectionStart(), row.caret);
        EXPECT_EQ(selectionEnd(), row.caret);
        EXPECT_EQ(document().rightToLeftRuns(), row.runsAtKey);
        EXPECT_EQ(document().paragraphIsRightToLeft(0), row.paragraphRightToLeft);
        EXPECT_EQ(timerRunning(), row.ticks);
        loop.advance(100);
        EXPECT_EQ(document().rightToLeftRuns(), row.runsAfterTick);
        EXPECT_EQ(selectionStart(), row.caret);
        EXPECT_FALSE(timerRunning());
    }
}

// The key converts what the user typed before it and nothing else: text
// behind the insertion point stays as it was. Persian signs are on.
TEST_F(Typing, ConvertsOnlyWhatWasTypedBeforeTheKey) {
    struct Tcase {
        const char* name;
        std::u16string before;
        int caret;
        std::u16string typed;
        int clickAt; // -1, or a click there and then afterClick typed
        std::u16string afterClick;
        std::u16string text;
        int caretAfter;
    };
    const Tcase cases[] = {
        {"in front of a word", salam + u" " + donya, 5, u"khoob ", -1, u"",
         salam + u" " + khoob + u" " + donya + u"\r", 9},
        {"word and mark in front of a blank", u" " + donya, 0, u"salam. ", -1, u"",
         salam + u".  " + donya + u"\r", 6},
        {"words before Persian signs", u"", 0, u"salam, chetori? ", -1, u"",
         salam + u"، " + chetori + u"؟ \r", 13},
        {"word and Persian sign in front of a word", u"ketab " + donya, 0, u"salam, ", -1, u"",
         salam + u"، ketab " + donya + u"\r", 6},
        {"Space after a click elsewhere", u" ketab", 0, u"salam", 11, u" ", u"salam ketab \r", 12},
        {"Space after Backspace", u"", 0, u"salamm\b ", -1, u"", salam + u" \r", 5},
    };
    startTyping();
    controller->setTypeInFarsiSigns(true, false);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        newDocument(row.before, row.caret);
        typeKeys(row.typed);
        if (row.clickAt >= 0) {
            word->userSelect(row.clickAt, row.clickAt);
            typeKeys(row.afterClick);
        }
        EXPECT_EQ(text(), row.text);
        EXPECT_EQ(selectionStart(), row.caretAfter);
        EXPECT_EQ(selectionEnd(), row.caretAfter);
    }
}

// An address typed with automatic conversion on stays as typed, although the
// word unit before the Space is only its last part; the words around it are
// converted.
TEST_F(Typing, AddressesStayAsTyped) {
    const std::u16string cases[] = {u"https://example.com", u"www.example.com",
                                    u"name@example.com", u"http://x.example/a/b.html"};
    startTyping();
    for (const auto& address : cases) {
        SCOPED_TRACE(encodeUtf8(address));
        newDocument(u"", 0);
        typeKeys(u"salam " + address + u" ketab ");
        EXPECT_EQ(text(), salam + u" " + address + u" " + ketab + u" \r");
    }
}

// The word is taken from the story that holds the insertion point, and a
// position recorded in one story names no word of another.
TEST_F(Typing, ConvertsInTheStoryThatHoldsTheInsertionPoint) {
    startTyping();
    auto& typed = newDocument(u"ketab donya");
    const int footnote = typed.addStory(u"", wdFootnotesStory);
    typed.selectInStory(footnote, 0, 0);
    type(u"salam ");
    EXPECT_EQ(typed.text(footnote), salam + u" \r");
    EXPECT_EQ(typed.text(), u"ketab donya\r");
    EXPECT_EQ(selectionStart(), 5);
    loop.advance(100);
    EXPECT_EQ(typed.rightToLeftRuns(footnote), u"...RR.");
    EXPECT_EQ(typed.rightToLeftRuns(), u"............");

    typed.selectInStory(0, 5, 5); // a click behind "ketab", recorded at 4 of the footnote
    press(vkSpace);
    EXPECT_EQ(typed.text(), u"ketab  donya\r");
    EXPECT_EQ(typed.text(footnote), salam + u" \r");
}

// Regression: a one-letter word at the very start of the document (recorded
// at position 0) was left in Latin letters.
TEST_F(Typing, ConvertsAOneLetterWordAtTheStartOfTheDocument) {
    startTyping();
    type(u"o raft ");
    EXPECT_EQ(text(), o + u" " + raft + u" \r");
    type(u"o\r");
    EXPECT_EQ(text(), o + u" " + raft + u" " + o + u"\r\r");
}

// At the start of the document the tick has one character before the
// insertion point, and a mark has no word before it: both run to their end.
TEST_F(Typing, SpaceAndMarkAtTheStartOfTheDocument) {
    startTyping();
    type(u" ");
    persianActive();
    loop.advance(100);
    EXPECT_EQ(document().rightToLeftRuns(), u"R.");
    EXPECT_EQ(selectionStart(), 1);
    EXPECT_EQ(activeLayout(), usHandle);

    newDocument();
    type(u". ");
    EXPECT_EQ(text(), u". \r");
    EXPECT_TRUE(timerRunning());
}

TEST_F(Typing, EveryKeyHandledSwitchesFromTheStandardPersianLayoutOnly) {
    struct Tcase {
        const char* name;
        int virtualKey;
        bool shift;
        bool ctrl;
        std::u16string typed; // with the standard Persian layout active before
    };
    const Tcase cases[] = {
        {"letter", 0x53, false, false, u"s"},     {"Space", vkSpace, false, false, u" "},
        {"Enter", vkReturn, false, false, u"\r"}, {"Ctrl+Space", vkSpace, false, true, u"\u200C"},
        {"digit", 0x31, false, false, u"۱"},      {"comma", 0xBC, false, false, u"،"},
        {"semicolon", 0xBA, false, false, u"؛"},  {"Shift+slash", 0xBF, true, false, u"؟"},
    };
    startTyping();
    controller->setTypeInFarsiSigns(true, false);
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        newDocument();
        persianActive();
        press(row.virtualKey, row.shift, row.ctrl);
        EXPECT_EQ(text(), row.typed + u"\r");
        EXPECT_EQ(selectionStart(), static_cast<int>(row.typed.size()));
        EXPECT_EQ(word->keyboardLayouts().GetKeyboardLayoutList(),
                  (std::vector<TkeyboardLayoutHandle>{usHandle, persianHandle}));

        persianActive(wordsim::otherPersianKeyboardLayout());
        press(row.virtualKey, row.shift, row.ctrl);
        EXPECT_EQ(activeLayout(), otherPersianHandle);
    }
}

TEST_F(Typing, TheTickSwitchesFromPersianAgain) {
    startTyping();
    type(u"salam ");
    persianActive(); // the user switched back within the 100 ms
    loop.advance(99);
    EXPECT_EQ(activeLayout(), persianHandle);
    loop.advance(1);
    EXPECT_EQ(activeLayout(), usHandle);
}

TEST_F(Typing, TwoSpacesWithin100MsTickOnce100MsAfterTheFirst) {
    startTyping();
    type(u"salam ");
    loop.advance(60);
    type(u" ");
    loop.advance(39);
    EXPECT_EQ(calls("Selection.RtlRun"), 0);
    loop.advance(1);
    EXPECT_EQ(calls("Selection.RtlRun"), 1);
    EXPECT_EQ(document().rightToLeftRuns(), u"....RR.");
    loop.advance(500);
    EXPECT_EQ(calls("Selection.RtlRun"), 1);
}

TEST_F(Typing, ALetterAfterSpaceCancelsTheTick) {
    startTyping();
    type(u"salam ");
    loop.advance(50);
    type(u"k");
    EXPECT_FALSE(timerRunning());
    loop.advance(500);
    EXPECT_EQ(calls("Selection.RtlRun"), 0);
    EXPECT_EQ(document().rightToLeftRuns(), u".......");
}

TEST_F(Typing, SpaceWhileTextIsSelectedConvertsNothing) {
    startTyping();
    type(u"salam");
    word->userSelect(0, 5);
    press(vkSpace);
    EXPECT_EQ(text(), u" \r"); // Word typed the space over the selection
    EXPECT_EQ(calls("Range.setText"), 0);
}

TEST_F(Typing, SpaceHeldDownConvertsOnce) {
    startTyping();
    type(u"salam");
    press(vkSpace);
    for (int repeat = 0; repeat < 3; ++repeat) {
        word->pressKey(TkeyStroke{vkSpace, false, false, false, true});
    }
    EXPECT_EQ(text(), salam + u"    \r");
    EXPECT_EQ(calls("Range.setText"), 1);
    EXPECT_EQ(calls("Range.Expand"), 1);
}

TEST_F(Typing, DigitsAndSignsByKeyAndModifiers) {
    struct Tcase {
        const char* name;
        int virtualKey;
        bool shift;
        bool ctrl;
        bool alt;
        bool numbers;
        bool signs;
        std::u16string typed;
    };
    const Tcase cases[] = {
        {"0", 0x30, false, false, false, true, false, u"۰"},
        {"9", 0x39, false, false, false, true, false, u"۹"},
        {"keypad 5", 0x65, false, false, false, true, true, u"5"},
        {"Shift+5", 0x35, true, false, false, true, true, u"%"},
        {"Ctrl+5", 0x35, false, true, false, true, true, u""},
        {"Alt+5", 0x35, false, false, true, true, true, u""},
        {"5, digits off", 0x35, false, false, false, false, true, u"5"},
        {"comma", 0xBC, false, false, false, false, true, u"،"},
        {"semicolon", 0xBA, false, false, false, false, true, u"؛"},
        {"Shift+slash", 0xBF, true, false, false, false, true, u"؟"},
        {"Shift+Ctrl+slash", 0xBF, true, true, false, false, true, u"؟"},
        {"Shift+Alt+slash", 0xBF, true, false, true, false, true, u"؟"},
        {"slash", 0xBF, false, false, false, false, true, u"/"},
        {"Shift+comma", 0xBC, true, false, false, false, true, u"<"},
        {"Shift+semicolon", 0xBA, true, false, false, false, true, u":"},
        {"Ctrl+comma", 0xBC, false, true, false, false, true, u""},
        {"comma, signs off", 0xBC, false, false, false, true, false, u","},
    };
    connect();
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        controller->setTypeInFarsiNumbers(row.numbers, false);
        controller->setTypeInFarsiSigns(row.signs, false);
        newDocument();
        press(row.virtualKey, row.shift, row.ctrl, row.alt);
        EXPECT_EQ(text(), row.typed + u"\r");
        EXPECT_EQ(selectionStart(), static_cast<int>(row.typed.size()));
    }

    // A key release is never taken.
    TadxKeyDownEventArgs release;
    release.VirtualKey = 0x35;
    release.KeyStrokeFlags = static_cast<std::int32_t>(keyStrokeReleased | 1u);
    controller->insertFarsiNumberOrSign(release);
    EXPECT_FALSE(release.Handled);
    EXPECT_EQ(text(), u",\r");
}

TEST_F(Typing, WithAutomaticConversionOffOnlyDigitsAndSignsAreTaken) {
    connect();
    newDocument();
    ASSERT_TRUE(control<TadxRibbonCheckBox>(u"typeInFarsiNumbersCheckbox").userClicks());
    type(u"salam 12 ");
    press(vkSpace, false, true); // Ctrl+Space: Word's alone
    EXPECT_EQ(text(), u"salam ۱۲ \r");
    EXPECT_EQ(document().rightToLeftRuns(), u"..........");
    EXPECT_EQ(controller->recordedSpaceDownStart(), -1);
    EXPECT_FALSE(timerRunning());
    persianActive();
    press(vkSpace);
    EXPECT_EQ(activeLayout(), persianHandle);
}

TEST_F(Typing, TheVirtualSpaceButtonsInsertItInAnyCase) {
    connect();
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        newDocument(u"ab");
        if (controller->automaticConversion() != automatic) {
            controller->toggleAutomaticConversion();
        }
        controller->insertVirtualSpace();
        EXPECT_EQ(text(), u"ab\u200C\r");
        EXPECT_EQ(document().rightToLeftRuns().substr(0, 3), u"..R");
        EXPECT_EQ(selectionStart(), 3);
        EXPECT_EQ(selectionEnd(), 3);
    }
}

// A position recorded in text that has gone since names no word at the
// insertion point; the document it was recorded in is left alone when
// another one is active.
TEST_F(Typing, APositionRecordedElsewhereConvertsNothing) {
    startTyping();
    type(u"salam");                         // recorded at 4
    document().Range(0, 5)->setText(u"ab"); // the document got shorter
    word->clearCallLog();
    press(vkSpace);
    EXPECT_EQ(text(), u"ab \r");
    EXPECT_EQ(calls("Range.setText"), 0);
    EXPECT_TRUE(timerRunning());

    type(u"ketab");
    auto& first = document();
    newDocument(u"ketab", 0); // another document active
    press(vkSpace);
    EXPECT_EQ(text(), u" ketab\r");
    EXPECT_EQ(first.text(), u"ab ketab\r");
}

TEST_F(Typing, AFailingWordCallEndsTheKeyWhichStillReachesWord) {
    startTyping();
    word->refuseCalls("Range.Expand");
    type(u"salam ");
    EXPECT_EQ(text(), u"salam \r");
    EXPECT_FALSE(timerRunning()); // the handling ended before the timer

    word->acceptAllCalls();
    word->refuseCalls("Selection.setText");
    press(0x35); // taken as a Persian digit, then Word refused to write it
    EXPECT_EQ(text(), u"salam 5\r");
    EXPECT_EQ(controller->recordedSpaceDownStart(), 4); // not recorded
}

// A call refused while the word is written ends the key, which then types
// behind the text that stands where the word was, over nothing.
TEST_F(Typing, AFailingWordCallWhileConvertingLosesNoText) {
    struct Tcase {
        const char* refused;
        int successfulCallsFirst;
        std::u16string typed; // then Space
        std::u16string text;
    };
    const Tcase cases[] = {
        {"Range.Select", 0, u"salam", u"salam \r"},
        {"Range.setText", 0, u"salam", u"salam \r"},
        {"Range.Select", 1, u"salam", salam + u" \r"},
        {"Range.Words", 0, u"salam", salam + u" \r"},
        {"Words.Item", 0, u"salam", salam + u" \r"},
        {"Selection.RtlRun", 0, u"salam.", salam + u". \r"},
        {"Selection.Collapse", 0, u"salam", salam + u" \r"},
        {"Selection.RtlPara", 0, u"salam", salam + u" \r"},
    };
    startTyping();
    for (const auto& row : cases) {
        SCOPED_TRACE(::testing::Message() << row.refused << " after " << row.successfulCallsFirst);
        newDocument();
        type(row.typed);
        word->refuseCalls(row.refused, row.successfulCallsFirst);
        press(vkSpace);
        word->acceptAllCalls();
        EXPECT_EQ(text(), row.text);
        const int end = static_cast<int>(row.text.size()) - 1;
        EXPECT_EQ(selectionStart(), end);
        EXPECT_EQ(selectionEnd(), end);
        EXPECT_FALSE(timerRunning()); // the handling ended at the refused call
    }
}

TEST_F(Typing, AFailingWordCallInTheTickStopsTheTimer) {
    startTyping();
    for (const std::string member : {"Selection.End", "Selection.RtlRun"}) {
        SCOPED_TRACE(member);
        newDocument();
        type(u"salam ");
        persianActive();
        word->refuseCalls(member);
        word->clearCallLog();
        EXPECT_NO_THROW(loop.advance(100));
        EXPECT_FALSE(timerRunning());
        EXPECT_NO_THROW(loop.advance(1000));
        EXPECT_EQ(calls(member), 1);
        EXPECT_EQ(activeLayout(), persianHandle); // the tick ended at the failing call

        word->acceptAllCalls();
        EXPECT_EQ(selectionStart(), 5); // the insertion point where it was
        EXPECT_EQ(selectionEnd(), 5);
        word->keyboardLayouts().setLayouts({&wordsim::usEnglishKeyboardLayout()});
        type(u"ketab "); // typing goes on as before
        loop.advance(100);
        EXPECT_EQ(text(), salam + u" " + ketab + u" \r");
        EXPECT_EQ(document().rightToLeftRuns(), u"........RR.");
    }
}

TEST_F(Typing, CtrlTReachesNeitherTheKeyHandlerNorWord) {
    startTyping();
    type(u"salam ");
    ASSERT_TRUE(timerRunning());
    const std::size_t pending = loop.pendingMessages();
    press('T', false, true);
    EXPECT_EQ(text(), salam + u" \r");
    EXPECT_EQ(controller->recordedSpaceDownStart(), 4); // a handled key records
    EXPECT_TRUE(timerRunning());                        // and stops the timer
    EXPECT_EQ(loop.pendingMessages(), pending + 1);     // the shortcut's action
}

} // namespace
} // namespace tolvirak
