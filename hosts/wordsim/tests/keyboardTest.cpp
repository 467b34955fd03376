/*
 * Drives TwordSim through single key presses, typed text and the layout service, checking that the
 * active keyboard layout decides what a key inserts, that typing replaces the selection and takes
 * neighbouring formats, and that backspace, delete and arrows edit or move around the insertion
 * point. Every document ends in a final paragraph mark that no key removes, so expected texts end
 * in "\r" and carets stop before it. The layout service keeps an ordered list whose first entry is
 * the layout that keys type with.
 */
#include "hosts/wordsim/wordSim.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using wordsim::persianKeyboardLayout;
using wordsim::TkeyStroke;
using wordsim::usEnglishKeyboardLayout;

class TkeyboardTest : public ::testing::Test {
protected:
    TwordSim word;
    // Bound only after word is built, because word is declared first; swapping the two members
    // would bind to an unbuilt simulator.
    TwordSimDocument& document = word.newDocument();
};

TEST_F(TkeyboardTest, TypesWhatTheLayoutGivesForAKey) {
    struct Tcase {
        const char* name;
        const wordsim::TkeyboardLayout& layout;
        TkeyStroke key;
        std::u16string typed;
    };
    const auto& us = usEnglishKeyboardLayout();
    const auto& persian = persianKeyboardLayout();
    const Tcase cases[] = {
        {"letter", us, {'S'}, u"s"},
        {"shifted letter", us, {'S', true}, u"S"},
        {"shifted digit", us, {'1', true}, u"!"},
        {"full stop", us, {0xBE}, u"."},
        {"keypad digit", us, {0x65}, u"5"},
        {"persian letter", persian, {'S'}, u"س"},
        {"persian m key", persian, {'M'}, u"ئ"},
        {"persian digit", persian, {'1'}, u"۱"},
        {"persian shifted question mark", persian, {0xBF, true}, u"؟"},
        {"persian rial sign", persian, {'R', true}, u"ريال"},
        {"space", us, {wordsim::vkSpace}, u" "},
        {"shifted space", persian, {wordsim::vkSpace, true}, u" "},
        {"ctrl space", us, {wordsim::vkSpace, false, true}, u""},
        {"enter", us, {wordsim::vkReturn}, u"\r"},
        {"shift enter", us, {wordsim::vkReturn, true}, u"\v"},
        {"ctrl enter", us, {wordsim::vkReturn, false, true}, u"\f"},
        {"tab", us, {wordsim::vkTab}, u"\t"},
        {"ctrl letter is a command", us, {'B', false, true}, u""},
        {"alt letter is a command", us, {'B', false, false, true}, u""},
        {"function key", us, {0x70}, u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh simulator per case keeps earlier keys and layouts from carrying over; each press
        // types into an empty document, so the caret ends at the typed length: 0 for keys that act
        // only as commands, and 4 for the rial sign's four code units.
        TwordSim fresh;
        auto& typedInto = fresh.newDocument();
        fresh.setKeyboardLayout(c.layout);
        fresh.pressKey(c.key);
        EXPECT_EQ(typedInto.text(), c.typed + u"\r");
        EXPECT_EQ(fresh.Selection()->Start(), static_cast<int>(c.typed.size()));
    }
}

TEST_F(TkeyboardTest, TypesSalamAndSpace) {
    word.typeText(u"salam ");
    EXPECT_EQ(document.text(), u"salam \r");
    auto selection = word.Selection();
    EXPECT_EQ(selection->Start(), 6);
    EXPECT_EQ(selection->End(), 6);

    word.setKeyboardLayout(persianKeyboardLayout());
    EXPECT_EQ(word.keyboardLayout().identifier(), u"00000429");
    // Keys are pressed unshifted; the Persian layout still maps these Latin key codes to Persian
    // letters, inserted at the caret left at 6.
    for (const char key : std::string("SALAM"))
        word.pressKey({key});
    EXPECT_EQ(document.text(), u"salam سشمشئ\r")
        << "Latin keys type Persian letters in the Persian layout";
}

TEST_F(TkeyboardTest, UserListOfLayoutsAsWindowsKeepsIt) {
    const auto& us = usEnglishKeyboardLayout();
    const auto& persian = persianKeyboardLayout();
    const auto& otherPersian = wordsim::otherPersianKeyboardLayout();
    EXPECT_EQ(otherPersian.handle() & 0xFFFF, 0x0429u);
    EXPECT_NE(otherPersian.handle(), persian.handle());
    TkeyboardLayoutService& service = word.keyboardLayouts();
    word.keyboardLayouts().setLayouts({&us, &persian, &otherPersian});
    using Tlist = std::vector<TkeyboardLayoutHandle>;
    EXPECT_EQ(service.GetKeyboardLayout(0), 0x04090409u);

    struct Tstep {
        TkeyboardLayoutHandle layout;
        std::uint32_t flags;
        TkeyboardLayoutHandle result;
        Tlist list;
        std::u16string typedS;
    };
    // Without klfReorder the list turns round so the chosen layout leads while cyclic order is
    // kept; with it the chosen one is moved to the front. In the first step, activating 0x04290429
    // in {0x04090409, 0x04290429, 0xF03A0429} turns it to {0x04290429, 0xF03A0429, 0x04090409};
    // the next step's hklPrevious then picks 0x04090409, the entry before the front counted
    // cyclically, and moves it to the front. Each call returns the layout active before it, or 0
    // for a handle not in the list, which leaves the list alone.
    const Tstep steps[] = {
        {0x04290429, 0, 0x04090409, {0x04290429, 0xF03A0429, 0x04090409}, u"س"},
        {hklPrevious, klfReorder, 0x04290429, {0x04090409, 0x04290429, 0xF03A0429}, u"s"},
        {hklNext, klfReorder, 0x04090409, {0x04290429, 0x04090409, 0xF03A0429}, u"س"},
        {hklNext, 0, 0x04290429, {0x04090409, 0xF03A0429, 0x04290429}, u"s"},
        {hklPrevious, 0, 0x04090409, {0x04290429, 0x04090409, 0xF03A0429}, u"س"},
        {0x04070407, klfReorder, 0, {0x04290429, 0x04090409, 0xF03A0429}, u"س"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.layout);
        EXPECT_EQ(service.ActivateKeyboardLayout(step.layout, step.flags), step.result);
        EXPECT_EQ(service.GetKeyboardLayoutList(), step.list);
        EXPECT_EQ(service.GetKeyboardLayout(0), step.list.front());
        // Selecting the one character at 0 makes each S replace the letter typed on the previous
        // step, so the text shows only the latest; on the first step it selects the final mark,
        // which stays.
        word.userSelect(0, 1);
        word.pressKey({'S'});
        EXPECT_EQ(document.text(), step.typedS + u"\r") << "typed with the active layout";
    }

    // An empty list, or one naming a layout twice, is refused.
    EXPECT_THROW(word.keyboardLayouts().setLayouts({}), std::invalid_argument);
    EXPECT_THROW(word.keyboardLayouts().setLayouts({&us, &persian, &us}), std::invalid_argument);
    word.setKeyboardLayout(wordsim::otherPersianKeyboardLayout());
    EXPECT_EQ(service.GetKeyboardLayoutList(), (Tlist{0xF03A0429, 0x04290429, 0x04090409}));
}

TEST_F(TkeyboardTest, KeyStrokesForText) {
    EXPECT_EQ(usEnglishKeyboardLayout().keyStrokesFor(u"Hi.\r"),
              (std::vector<TkeyStroke>{{'H', true}, {'I'}, {0xBE}, {wordsim::vkReturn}}));
    word.setKeyboardLayout(persianKeyboardLayout());
    word.typeText(u"سلام کتاب");
    EXPECT_EQ(document.text(), u"سلام کتاب\r");
    // Latin text has no keystrokes in the Persian layout, so typeText throws instead of typing.
    EXPECT_THROW(word.typeText(u"salam"), std::runtime_error);
}

TEST_F(TkeyboardTest, TypingReplacesASelection) {
    word.typeText(u"salam ketab");
    word.userSelect(6, 11);
    word.typeText(u"d");
    EXPECT_EQ(document.text(), u"salam d\r");
    EXPECT_EQ(word.Selection()->Start(), 7);

    word.userSelect(0, 8);
    word.typeText(u"x");
    EXPECT_EQ(document.text(), u"x\r") << "the final paragraph mark stays";
}

TEST_F(TkeyboardTest, TypedTextTakesTheFormatOfTheCharacterBefore) {
    word.typeText(u"ab\rcd");
    document.setFont(0, 2, u"Tahoma", 14);
    document.setRightToLeftRun(0, 2, true);
    document.setFont(3, 5, u"Arial", 9);
    word.userSelect(2, 2);
    word.typeText(u"z");
    EXPECT_EQ(document.characterFormat(2), (wordsim::TcharacterFormat{u"Tahoma", 14, true}));
    word.userSelect(4, 4);
    word.typeText(u"y");
    EXPECT_EQ(document.characterFormat(4), (wordsim::TcharacterFormat{u"Arial", 9, false}))
        << "at a paragraph's start, the character after";
}

TEST_F(TkeyboardTest, BackspaceAndDelete) {
    word.typeText(u"salam ketab");
    word.userSelect(5, 5);
    word.pressKey({wordsim::vkBack});
    EXPECT_EQ(document.text(), u"sala ketab\r");
    word.pressKey({wordsim::vkDelete});
    EXPECT_EQ(document.text(), u"salaketab\r");
    word.userSelect(0, 4);
    word.pressKey({wordsim::vkBack});
    EXPECT_EQ(document.text(), u"ketab\r");
    EXPECT_EQ(word.Selection()->Start(), 0);
    word.pressKey({wordsim::vkBack});
    word.userSelect(5, 5);
    word.pressKey({wordsim::vkDelete});
    EXPECT_EQ(document.text(), u"ketab\r") << "nothing before the start, the final mark stays";

    // The emoji takes positions 5 and 6 as two UTF-16 code units, so the caret at 7 sits just
    // after the pair.
    document.Range(5, 5)->setText(u"\U0001F600");
    word.userSelect(7, 7);
    word.pressKey({wordsim::vkBack});
    EXPECT_EQ(document.text(), u"ketab\r") << "a surrogate pair goes as one";
}

TEST_F(TkeyboardTest, ArrowsMoveTheInsertionPoint) {
    word.typeText(u"salam");
    auto selection = word.Selection();
    word.pressKey({wordsim::vkRight});
    EXPECT_EQ(selection->Start(), 5) << "not behind the final mark";
    word.pressKey({wordsim::vkLeft});
    EXPECT_EQ(selection->Start(), 4);
    word.userSelect(1, 3);
    word.pressKey({wordsim::vkLeft});
    EXPECT_EQ(selection->End(), 1);
    word.userSelect(1, 3);
    word.pressKey({wordsim::vkRight});
    EXPECT_EQ(selection->Start(), 3);
}

} // namespace
} // namespace tolvirak
