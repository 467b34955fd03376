/*
 * Tests the controller's commands that act on the selection or the whole story, run against a
 * simulated Word: converting Latin-letter words to Persian script through the word pairs given to
 * the fixture, converting digits in either direction, inserting a gallery expression, and applying
 * the IranNastaliq font. Each test builds a document with newDocument, places the selection with
 * userSelect and often clears Word's call log so that calls() counts only the command's own calls.
 * It then runs one controller method and checks text, selection, right-to-left runs, paragraph
 * direction, status bar and cursor history. Message boxes are answered by a scripted user queued
 * before the command that shows them.
 */
#include "addin/tests/controllerFixture.h"
#include "platform/forms/controlsU.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::ControllerFixture;

// The Persian results the fixture's word pairs give for the Latin words "salam" and "donya";
// conversion tests compare against these.
const std::u16string salam = u"سلام";
const std::u16string donya = u"دنیا";
// Status bar texts expected while a conversion runs and once it has finished.
const std::u16string inProgress = u"در حال تبدیل...";
const std::u16string complete = u"تبدیل کامل "
                                u"شد.";
// Message box texts, compared character by character with what the label shows.
const std::u16string fontMissing =
    u"Tolvirak: IranNastaliq font is required for this feature but it is not installed. Please "
    u"add this font by copying it into your Fonts directory and try again.";
const std::u16string nothingSelected =
    u"Tolvirak:  No text is selected. Please select Persian text before using this feature.";

// Each test gets a freshly connected controller with two known word pairs, and records the message
// boxes it answers.
class SelectionCommands : public ControllerFixture {
protected:
    SelectionCommands() : ControllerFixture({{u"salam", salam}, {u"donya", donya}}) {
        // Only Word's own font names: the machine's fonts stay out of the tests.
        word->listFontFamiliesOf(nullptr);
        // Connecting here means every test starts with the add-in attached to Word.
        connect();
    }

    // Counts log entries equal to member since the last clearCallLog, so tests clear the log right
    // before the command to keep setup calls out of the count.
    long calls(const std::string& member) {
        const auto& log = word->callLog();
        return std::count(log.begin(), log.end(), member);
    }

    // Ctrl+T through Word's key path; the shortcut's action is posted.
    void pressCtrlT() {
        // Virtual key 0x54 with Ctrl down is Ctrl+T; without running the posted messages the
        // conversion would not yet have happened when the test checks.
        word->pressKey({0x54, false, true});
        loop.runPostedMessages();
    }

    // The next message box: its text and title are kept, OK is clicked.
    void answerMessageBox() {
        // Must be queued before the command, since the modal form runs inside the controller call;
        // a form without the label records "<no text>" so the comparison fails instead of
        // crashing.
        toolkit.addModalUser(TscriptedUser()
                                 .look([this](TForm& form) {
                                     auto* label =
                                         dynamic_cast<TLabel*>(form.FindComponent("MessageText"));
                                     messages.push_back(label ? label->Caption() : u"<no text>");
                                     titles.push_back(form.Caption());
                                 })
                                 .click("OKButton"));
    }

    // Filled in the order the boxes appear; tests compare whole vectors, so an extra box makes
    // them fail.
    std::vector<std::u16string> messages;
    std::vector<std::u16string> titles;
};

// Caret at 2 inside "salam": the word is expanded around the caret and only it is written.
TEST_F(SelectionCommands, CaretInALatinWordConvertsThatWordOnly) {
    newDocument(u"salam donya", 2);
    controller->convertWordSelectionToFarsi(false);

    EXPECT_EQ(text(), salam + u" donya\r");
    // Four Persian letters plus the blank give 5.
    EXPECT_EQ(selectionStart(), 5); // behind the blank
    EXPECT_EQ(selectionEnd(), 5);
    // The converted word and its blank become right-to-left (5 of the 11 characters); the rest
    // stays as typed.
    EXPECT_EQ(document().rightToLeftRuns(), u"RRRRR......");
    EXPECT_TRUE(document().paragraphIsRightToLeft(0));
    EXPECT_EQ(word->statusBarHistory(), (std::vector<std::u16string>{inProgress, complete}));
    EXPECT_EQ(word->cursorHistory(), (std::vector<int>{wdCursorWait, wdCursorNormal}));
}

// The selection ends at 22, inside "donya", and starts inside the Persian word, yet whole words
// are handled.
TEST_F(SelectionCommands, OnlyWordsWithLatinLettersOrSignsAreRewritten) {
    // Persian word, Persian and ASCII numbers, a sign alone and in a word.
    const std::u16string persian = salam + u" ۱۲ 2013 ";
    newDocument(persian + u"salam ? donya", 0);
    word->userSelect(1, static_cast<int>(persian.size()) + 9);
    word->clearCallLog();
    controller->convertWordSelectionToFarsi(false);

    // Three writes: salam, the question mark and donya; the Persian word and both kinds of digits
    // are left alone.
    EXPECT_EQ(text(), persian + salam + u" ؟ " + donya + u"\r");
    EXPECT_EQ(calls("Range.setText"), 3);
    EXPECT_EQ(calls("Range.Select"), 3);
    EXPECT_EQ(selectionStart(), static_cast<int>(text().size()) - 1);
}

// The selection covers exactly the middle, already Persian paragraph.
TEST_F(SelectionCommands, ASpanWithNothingToConvert) {
    const std::u16string persian = u"من " + salam + u" ۱۲";
    newDocument(u"abc\r" + persian + u"\rdef", 0);
    word->userSelect(4, 4 + static_cast<int>(persian.size()));
    word->clearCallLog();
    controller->convertWordSelectionToFarsi(false);

    // Nothing is written, but the span still gets right-to-left runs and a right-to-left
    // paragraph, and the status bar still ends on the completion text.
    EXPECT_EQ(calls("Range.setText"), 0);
    EXPECT_EQ(calls("Range.Select"), 0);
    EXPECT_EQ(text(), u"abc\r" + persian + u"\rdef\r");
    // The 10 characters of the middle paragraph are right-to-left; "abc\r" and "\rdef\r" keep
    // their 4 and 5 left-to-right characters.
    EXPECT_EQ(document().rightToLeftRuns(),
              u"...." + std::u16string(persian.size(), u'R') + u".....");
    EXPECT_FALSE(document().paragraphIsRightToLeft(0));
    EXPECT_TRUE(document().paragraphIsRightToLeft(4));
    EXPECT_FALSE(document().paragraphIsRightToLeft(static_cast<int>(text().size()) - 1));
    EXPECT_EQ(selectionStart(), 4 + static_cast<int>(persian.size()));
    EXPECT_EQ(word->statusBarText(), complete);
}

// Caret at 14 lies in the second paragraph, yet Ctrl+T converts every paragraph of the story.
TEST_F(SelectionCommands, CtrlTConvertsTheWholeStory) {
    newDocument(u"من\rsalam donya\rsalam\r" + donya, 14);
    pressCtrlT();

    EXPECT_TRUE(module().shownErrorBoxes().empty());
    const std::u16string converted =
        u"من\r" + salam + u" " + donya + u"\r" + salam + u"\r" + donya + u"\r";
    EXPECT_EQ(text(), converted);
    EXPECT_EQ(document().rightToLeftRuns(), std::u16string(converted.size(), u'R'));
    // Only the paragraph of the first word that was converted.
    EXPECT_FALSE(document().paragraphIsRightToLeft(0));
    // After conversion 3 starts the second paragraph, 13 the third and 19 the fourth.
    EXPECT_TRUE(document().paragraphIsRightToLeft(3));
    EXPECT_FALSE(document().paragraphIsRightToLeft(13));
    EXPECT_FALSE(document().paragraphIsRightToLeft(19));
    EXPECT_EQ(selectionStart(), static_cast<int>(converted.size()) - 1);
    EXPECT_EQ(word->statusBarText(), complete);
    EXPECT_EQ(word->cursor(), wdCursorNormal);
}

// Web and mail addresses stay as typed although Word's word units split them
// at their dots, slashes and at sign; the words around them are converted.
TEST_F(SelectionCommands, AddressesInTheStoryStayAsTyped) {
    newDocument(u"salam www.example.com donya\rsalam name@Example.org, https://x.example/a.b?c=d\r"
                u"salam.donya",
                0);
    pressCtrlT();

    EXPECT_TRUE(module().shownErrorBoxes().empty());
    // "salam.donya" has no address form, so both words around the dot are converted.
    EXPECT_EQ(text(), salam + u" www.example.com " + donya + u"\r" + salam +
                          u" name@Example.org, https://x.example/a.b?c=d\r" + salam + u"." +
                          donya + u"\r");
}

TEST_F(SelectionCommands, AFailureOfWordLeavesTheEarlierWordsAndTheProgressShown) {
    newDocument(u"salam donya salam donya", 0);
    // Two writes succeed and the third is refused.
    word->refuseCalls("Range.setText", 2);
    pressCtrlT();

    EXPECT_EQ(module().shownErrorBoxes().size(), 1U);
    // The two words that were written stay converted, and the command stops without resetting the
    // status bar or the cursor.
    EXPECT_EQ(text(), u"salam donya " + salam + u" " + donya + u"\r");
    EXPECT_EQ(word->statusBarText(), inProgress);
    EXPECT_EQ(word->cursor(), wdCursorWait);
}

// writes counts runs of digits: "a1b2 x9" has 1, 2 and 9, so three writes.
TEST_F(SelectionCommands, DigitsOfTheSelection) {
    struct Tcase {
        std::u16string before;
        std::u16string after;
        bool toFarsi;
        int writes; // runs of digits
    };
    const Tcase cases[] = {
        {u"2013", u"۲۰۱۳", true, 1},
        {u"a1b2 x9", u"a۱b۲ x۹", true, 3},
        {u"۱۲ ١٢ salam", u"۱۲ ١٢ salam", true, 0},
        // The reverse direction: Persian digits back to ASCII.
        {u"۲۰۱۳ a۵ ١", u"2013 a5 ١", false, 2},
    };
    // Each case builds its own document, so only the status bar history carries over, and it is
    // checked empty after the loop: this command never writes the status bar.
    for (const auto& [before, after, toFarsi, writes] : cases) {
        SCOPED_TRACE(std::string(before.begin(), before.end()));
        newDocument(before + u" end", 0);
        word->userSelect(0, static_cast<int>(before.size()));
        word->clearCallLog();
        controller->convertNumbersInWordSelection(toFarsi);
        EXPECT_EQ(text(), after + u" end\r");
        EXPECT_EQ(calls("Range.setText"), writes);
        // Plus one for the blank before "end".
        EXPECT_EQ(selectionStart(), static_cast<int>(after.size()) + 1); // behind the blank
        EXPECT_EQ(word->cursorHistory().back(), wdCursorNormal);
        // Five more characters for " end\r"; digit conversion sets no right-to-left runs.
        EXPECT_EQ(document().rightToLeftRuns(), std::u16string(after.size() + 5, u'.'));
    }
    EXPECT_TRUE(word->statusBarHistory().empty());
}

// Only the digits are written: paragraph marks, fonts and runs stay.
TEST_F(SelectionCommands, ConvertingDigitsChangesNothingButTheDigits) {
    // Behind the digits, at the paragraph's end, the word unit is the
    // paragraph mark: nothing to write.
    newDocument(u"12", 2);
    // Run twice to show a second call at the paragraph's end is also a no-op.
    controller->convertNumbersInWordSelection(true);
    controller->convertNumbersInWordSelection(true);
    EXPECT_EQ(text(), u"12\r");

    // Across a paragraph mark: a right-to-left run inside a word with
    // digits, a word without digits in two fonts.
    newDocument(u"ab12cd\rsalam 3", 0);
    // Paragraph 0 right-to-left, "cd" a right-to-left run and "sa" in Tahoma: all must survive the
    // digit writes.
    document().setParagraphRightToLeft(0, true);
    document().setRightToLeftRun(4, 6, true);
    document().setFont(7, 9, u"Tahoma", 11);
    word->userSelect(0, 14);
    controller->convertNumbersInWordSelection(true);
    EXPECT_EQ(text(), u"ab۱۲cd\rsalam ۳\r");
    EXPECT_TRUE(document().paragraphIsRightToLeft(0));
    EXPECT_FALSE(document().paragraphIsRightToLeft(7));
    // 15 characters; only positions 4 and 5 ("cd") are right-to-left.
    EXPECT_EQ(document().rightToLeftRuns(), u"....RR.........");
    EXPECT_EQ(document().characterFormat(8).fontName, u"Tahoma");
    EXPECT_EQ(document().characterFormat(9).fontName, u"Calibri");
}

TEST_F(SelectionCommands, AnExpressionReplacesTheSelectedWords) {
    newDocument(u"aa bb cc dd", 0);
    auto& gallery = control<TadxRibbonGallery>(u"adxExpressionRibbonGallery");
    // The gallery's change event runs the command, as the ribbon does.
    gallery.OnChange = [this](TObject*) { controller->insertExpression(); };
    word->userSelect(0, 8); // aa bb cc
    ASSERT_TRUE(gallery.userPicks(1));

    const std::u16string expression = gallery.Items()[1].Caption;
    EXPECT_EQ(text(), expression + u" dd\r");
    // The three selected words and their blanks are replaced, so " dd" follows the expression
    // directly and the caret sits at its end.
    EXPECT_EQ(selectionStart(), static_cast<int>(expression.size()));
    EXPECT_EQ(selectionEnd(), static_cast<int>(expression.size()));
    EXPECT_TRUE(word->cursorHistory().empty());
}

TEST_F(SelectionCommands, CalligraphyWithoutTheFontSearchesAgainNextTime) {
    newDocument(u"salam", 0);
    word->userSelect(0, 5);
    answerMessageBox();
    // The failed font search is not remembered: the second call searches again and finds the font.
    controller->setTextFontToNastaliq();
    EXPECT_EQ(messages, std::vector<std::u16string>{fontMissing});
    EXPECT_EQ(titles, std::vector<std::u16string>{u"Tolvirak"});
    EXPECT_EQ(word->cursorHistory(), (std::vector<int>{wdCursorWait, wdCursorNormal}));
    EXPECT_EQ(document().characterFormat(0).fontName, u"Calibri");

    word->addFontName(u"IranNastaliq");
    controller->setTextFontToNastaliq();
    EXPECT_EQ(document().characterFormat(0).fontName, u"IranNastaliq");
    EXPECT_EQ(messages.size(), 1U);

    // Once found, the font list is not searched again.
    word->setFontNames({});
    word->clearCallLog();
    document().setFont(0, 5, u"Calibri", 11);
    controller->setTextFontToNastaliq();
    EXPECT_EQ(calls("FontNames.Count"), 0);
    EXPECT_EQ(document().characterFormat(0).fontName, u"IranNastaliq");
}

TEST_F(SelectionCommands, TheFontNameMustMatchExactly) {
    newDocument(u"salam", 0);
    word->userSelect(0, 5);
    // Lower case, a style suffix, a longer name and a prefix all fail to match.
    word->setFontNames({u"irannastaliq", u"IranNastaliq Bold", u"IranNastaliqWeb", u"Iran"});
    answerMessageBox();
    controller->setTextFontToNastaliq();
    EXPECT_EQ(messages, std::vector<std::u16string>{fontMissing});
    EXPECT_EQ(document().characterFormat(0).fontName, u"Calibri");
}

TEST_F(SelectionCommands, CalligraphyWithNothingSelected) {
    // Caret at 2 selects nothing, so the message is shown before any font is set.
    newDocument(u"salam", 2);
    word->addFontName(u"IranNastaliq");
    answerMessageBox();
    word->clearCallLog();
    controller->setTextFontToNastaliq();
    EXPECT_EQ(messages, std::vector<std::u16string>{nothingSelected});
    EXPECT_EQ(word->cursor(), wdCursorNormal);
    EXPECT_EQ(calls("Font.setName"), 0);
    EXPECT_EQ(document().characterFormat(0).fontName, u"Calibri");
}

TEST_F(SelectionCommands, CalligraphySetsTheFontAndGrowsToFourteenPoints) {
    newDocument(u"salam donya", 0);
    word->addFontName(u"IranNastaliq");
    // The whole text in Tahoma 10, but only "salam" selected: "donya" must keep its format.
    document().setFont(0, 11, u"Tahoma", 10);
    word->userSelect(0, 5);
    controller->setTextFontToNastaliq();
    EXPECT_EQ(document().characterFormat(0), (wordsim::TcharacterFormat{u"IranNastaliq", 14}));
    EXPECT_EQ(document().characterFormat(6), (wordsim::TcharacterFormat{u"Tahoma", 10}));
    EXPECT_EQ(selectionStart(), 0);
    EXPECT_EQ(selectionEnd(), 5);
    EXPECT_EQ(word->cursorHistory(), (std::vector<int>{wdCursorWait, wdCursorNormal}));

    // Already in the font: left as it is, whatever its size.
    document().setSize(0, 5, 10);
    word->clearCallLog();
    controller->setTextFontToNastaliq();
    EXPECT_EQ(document().characterFormat(0), (wordsim::TcharacterFormat{u"IranNastaliq", 10}));
    EXPECT_EQ(calls("Font.setName") + calls("Font.Grow"), 0);
}

// Word reports the undefined size for text of mixed sizes: each part below
// 14 points grows, the larger ones keep their size.
TEST_F(SelectionCommands, CalligraphyGrowsEachSmallerPartOfMixedSizes) {
    newDocument(u"salam donya ketab", 0);
    word->addFontName(u"IranNastaliq");
    document().setFont(0, 6, u"Tahoma", 10);
    document().setFont(6, 12, u"Tahoma", 16);
    // Three parts: 10, 16 and 8 points; 10 and 8 grow to 14, 16 keeps its size.
    document().setFont(12, 17, u"Tahoma", 8);
    word->userSelect(0, 17);
    controller->setTextFontToNastaliq();
    EXPECT_EQ(document().characterFormat(0), (wordsim::TcharacterFormat{u"IranNastaliq", 14}));
    EXPECT_EQ(document().characterFormat(11), (wordsim::TcharacterFormat{u"IranNastaliq", 16}));
    EXPECT_EQ(document().characterFormat(16), (wordsim::TcharacterFormat{u"IranNastaliq", 14}));
    EXPECT_EQ(selectionStart(), 0);
    EXPECT_EQ(selectionEnd(), 17);
    EXPECT_EQ(word->cursor(), wdCursorNormal);

    // Where Word's sizes never reach 14 points: twenty growth steps for the
    // whole command, each growing both smaller parts once.
    document().setFont(0, 17, u"Tahoma", 10);
    document().setSize(6, 12, 16);
    // Growth stops at 12 in the simulator, so the loop runs out of steps: 20 steps times 2 smaller
    // parts give 40 calls.
    word->stallFontGrowthAt(12);
    word->clearCallLog();
    controller->setTextFontToNastaliq();
    EXPECT_EQ(calls("Font.Grow"), 40);
    EXPECT_EQ(document().characterFormat(0).size, 12);
    EXPECT_EQ(document().characterFormat(11).size, 16);
    EXPECT_EQ(document().characterFormat(16).size, 12);
}

// One part stalled at 12: exactly 20 growth calls, then the command ends with the normal cursor.
TEST_F(SelectionCommands, GrowthStopsAfterTwentySteps) {
    newDocument(u"salam", 0);
    word->addFontName(u"IranNastaliq");
    document().setFont(0, 5, u"Tahoma", 10);
    word->stallFontGrowthAt(12);
    word->userSelect(0, 5);
    controller->setTextFontToNastaliq();
    EXPECT_EQ(calls("Font.Grow"), 20);
    EXPECT_EQ(document().characterFormat(0), (wordsim::TcharacterFormat{u"IranNastaliq", 12}));
    EXPECT_EQ(word->cursor(), wdCursorNormal);
}

} // namespace
} // namespace tolvirak
