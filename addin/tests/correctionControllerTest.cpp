/*
 * Drives TCorrectionForWord against TwordSim under a manual event loop, so every timer tick and
 * every Word call happens exactly where a test puts it. The fixture registers the named ribbon
 * controls and a command bar, writes a hash file of alternatives, hands both to the controller and
 * connects Word. Word's selection changes reset the controller's quiet time. A refresh runs once
 * the selection has rested for three 200 ms ticks; it fills the drop-down, the Latin edit box and
 * the command-bar list, then stops the timer. The later tests replace the word by three roads (a
 * pick, a Latin change, the letter editor) and check the text, the caret and what the engine
 * records.
 */
#include "addin/controllerU.h"
#include "dialogs/letterEditorU.h"
#include "engine/tests/testEngine.h"
#include "hosts/wordsim/wordSim.h"
#include "platform/forms/headless/headlessToolkitU.h"
#include "platform/text/textU.h"
#include "tests/support/temporaryFolder.h"

#include <functional>
#include <gtest/gtest.h>

namespace tolvirak {
namespace {

using testing::TtemporaryFolder;
using testing::TtestEngine;

const std::u16string salam = u"سلام";
const std::u16string salamSad = u"صلام";
const std::u16string saalem = u"سالم";
const std::u16string donya = u"دنیا";

// The add-in module with the correction controls as the ribbon starts with
// them, the stand-in Word connected, and a manual clock.
class CorrectionController : public ::testing::Test {
protected:
    TmanualEventLoop loop;
    TcurrentEventLoop currentLoop{loop};
    TheadlessToolkit toolkit;
    // The engine starts knowing two Latin words, so converting u"salam" or u"donya" gives the
    // matching Persian word.
    TtestEngine testEngine{{{u"salam", salam}, {u"donya", donya}}};
    TtemporaryFolder library;
    // Created only after the hash file is written into library, whose path it is given.
    std::unique_ptr<TalternativeWordsManager> alternatives;
    TadxCOMAddInModule module{&toolkit};
    // Each control is registered under the same name that the constructor later passes to
    // TCorrectionForWord.
    TadxRibbonDropDown& dropDown =
        module.addRibbonControl<TadxRibbonDropDown>(u"alternativeWordsAdxRibbonDropDown");
    TadxRibbonEditBox& latinEdit =
        module.addRibbonControl<TadxRibbonEditBox>(u"editLatinAdxRibbonEdit");
    TadxRibbonButton& latinButton = module.addRibbonControl<TadxRibbonButton>(u"editLatinButton");
    TadxRibbonButton& lettersButton =
        module.addRibbonControl<TadxRibbonButton>(u"editLettersAdxRibbonButton");
    // Its third control, at index 2, is the drop-down list the controller fills;
    // FailedRefreshClearsTheGuards uses a bar that lacks it.
    TadxCommandBar* commandBar = new TadxCommandBar(&module);
    TadxCommandBarDropDownList* barList = nullptr;
    std::shared_ptr<TwordSim> word = std::make_shared<TwordSim>();
    std::unique_ptr<TCorrectionForWord> correction;

    // The letter editor's road: the Latin form typed, its conversion taken
    // with Button3, OK.
    void editLettersFromLatin(const std::u16string& latin) {
        // The scripted user has to be queued before editWordLetters, since the editor is shown
        // modally inside that call.
        toolkit.addModalUser(
            TscriptedUser().type("latinWordEdit", latin).click("Button3").click("okButton"));
        correction->editWordLetters();
    }

    CorrectionController() {
        TwordList hash;
        // Looking up salam through this line gives salam, salamSad and saalem, in that order, as
        // PersianWordFillsTheControls checks.
        hash.Add(hashKeyFromFarsiWord(salam) + u"=" + salam + u" " + salamSad + u", " + saalem);
        library.write("hash.txt", hash.SaveToBuffer());
        alternatives = std::make_unique<TalternativeWordsManager>(testEngine.engine(),
                                                                  library.withSeparator());

        // The first item's caption is empty; the tests read an empty first caption as the list not
        // having been refilled.
        dropDown.Items().Add(u"adxRibbonItem43B587C2B6B647FEA99D8A76FA17B650", u"");
        dropDown.Items().Add(u"adxRibbonItemF8EF309C73F74B32BA0AE25F7E58D10B", u"adxRibbonItem2");
        dropDown.Items().Add(u"adxRibbonItemA00D389275314A0DBE07777E615FDC8E", u"adxRibbonItem3");
        // These three start disabled; a refresh on a word with a Latin form enables them, while
        // lettersButton keeps its default.
        dropDown.setEnabled(false);
        latinEdit.setEnabled(false);
        latinButton.setEnabled(false);
        commandBar->addControl<TadxCommandBarButton>(module);
        commandBar->addControl<TadxCommandBarButton>(module);
        barList = &commandBar->addControl<TadxCommandBarDropDownList>(module);
        barList->setItems({u"design 1", u"design 2"});

        correction = std::make_unique<TCorrectionForWord>(
            module, *alternatives, u"alternativeWordsAdxRibbonDropDown", u"editLatinAdxRibbonEdit",
            u"editLatinButton", u"editLettersAdxRibbonButton", commandBar);
        module.connect(word);
        // Routes each user selection to the controller's quiet-time reset; without it a selection
        // would not restart the count that RefreshesAtTheThirdTickAfterTheLastChange checks.
        word->setSelectionChangeHandler(
            [this] { correction->resetTimePassedFromLastSelectionChange(); });
    }

    // The text as Word reports it, ending in the paragraph mark u"\r" that the expectations
    // append.
    std::u16string text() { return word->activeDocument().text(); }
    std::vector<std::u16string> captions() const {
        std::vector<std::u16string> result;
        for (const auto& item : dropDown.Items().all()) {
            result.push_back(item.Caption);
        }
        return result;
    }
    // The document, with the caret inside its first word, rested for a refresh.
    void showDocument(std::u16string_view documentText, int caret = 1) {
        word->newDocument(documentText);
        word->userSelect(caret, caret);
        // 600 ms covers the three 200 ms ticks a refresh waits for after the selection change made
        // by userSelect.
        loop.advance(600);
    }
};

TEST_F(CorrectionController, RefreshesAtTheThirdTickAfterTheLastChange) {
    // Converting u"salam" once puts the pair into the engine's session list, where the controller
    // finds the Latin form it shows; tests that skip this see an empty edit box and record
    // nothing.
    testEngine.engine().farsiFromLatinWord(u"salam");
    word->newDocument(salam + u" " + donya);
    word->userSelect(1, 1);
    loop.advance(400);
    EXPECT_EQ(dropDown.Items()[0].Caption, u""); // the ticks at 200 and 400 only count
    loop.advance(100);
    word->userSelect(2, 2); // at 500, while the timer runs: the count starts anew
    loop.advance(499);      // ticks at 600 and 800 count 200 and 400
    EXPECT_EQ(dropDown.Items()[0].Caption, u"");
    loop.advance(1); // the timer kept its period: 600 at 1000, 500 ms after the change
    EXPECT_EQ(dropDown.Items()[0].Caption, salam);
    // A completed refresh stops the timer; the next selection change starts it again.
    EXPECT_EQ(loop.runningTimers(), 0u);
}

TEST_F(CorrectionController, PersianWordFillsTheControls) {
    testEngine.engine().farsiFromLatinWord(u"salam");
    showDocument(salam + u" " + donya);
    EXPECT_EQ(captions(), (std::vector<std::u16string>{salam, salamSad, saalem}));
    // The controller gives rebuilt items fixed ids; the test pins the first one and the prefix of
    // the others as they stand.
    EXPECT_EQ(dropDown.Items()[0].Id, u"randomIDdjghduh");
    EXPECT_TRUE(dropDown.Items()[1].Id.starts_with(u"adxRibbonItem_hjklh"));
    // The ribbon drop-down counts from 0, so item 0 is salam.
    EXPECT_EQ(dropDown.SelectedItemIndex(), 0);
    EXPECT_TRUE(dropDown.Enabled());
    EXPECT_EQ(latinEdit.Text(), u"salam");
    EXPECT_TRUE(latinEdit.Enabled());
    EXPECT_TRUE(latinButton.Enabled());
    EXPECT_TRUE(lettersButton.Enabled());
    EXPECT_EQ(barList->Items(), (std::vector<std::u16string>{salam, salamSad, saalem}));
    // The command-bar list counts from 1: index 1 is its first item, salam, as Text() shows, and
    // userChooses(3) later picks saalem.
    EXPECT_EQ(barList->ListIndex(), 1);
    EXPECT_EQ(barList->Text(), salam);
    EXPECT_EQ(loop.runningTimers(), 0u);
}

TEST_F(CorrectionController, WordWithoutAlternativesOrLatinForm) {
    showDocument(donya + u" x");
    // The hash file has no entry for donya, so the list holds the word alone and stays disabled;
    // with no prior conversion it has no Latin form either.
    EXPECT_EQ(captions(), (std::vector<std::u16string>{donya}));
    EXPECT_FALSE(dropDown.Enabled());
    EXPECT_EQ(barList->Items(), (std::vector<std::u16string>{donya}));
    EXPECT_EQ(latinEdit.Text(), u"");
    EXPECT_FALSE(latinEdit.Enabled());
    EXPECT_FALSE(latinButton.Enabled());
}

// Arabic yeh and kaf, Latin letters, digits: no Persian letter.
TEST_F(CorrectionController, WordWithoutPersianLetterClearsAndKeepsPolling) {
    testEngine.engine().farsiFromLatinWord(u"salam");
    // Offsets: سلام 0–3, blank 4, يك 5–6, blank 7, salam 8–12, blank 13, the digits 14–15, then
    // the mark. Carets 6, 15 and 9 fall inside يك, the digits and salam.
    showDocument(salam + u" يك salam 12\r");
    ASSERT_EQ(dropDown.Items()[0].Caption, salam);
    for (const int caret : {6, 15, 9}) {
        SCOPED_TRACE(caret);
        word->userSelect(caret, caret);
        loop.advance(600);
        EXPECT_EQ(dropDown.Items()[0].Caption, u"");
        EXPECT_FALSE(dropDown.Enabled());
        // The cleared edit box holds a single blank, not an empty string.
        EXPECT_EQ(latinEdit.Text(), u" ");
        EXPECT_FALSE(latinEdit.Enabled());
        EXPECT_FALSE(latinButton.Enabled());
        EXPECT_FALSE(lettersButton.Enabled());
        EXPECT_EQ(barList->Items().front(), salam); // the command bar keeps its list
        // Unlike a refresh on a Persian word, this one leaves the timer running, so the controls
        // can follow the text without another selection change.
        EXPECT_EQ(loop.runningTimers(), 1u);
    }
    // A later tick on a Persian word refreshes without a selection change.
    word->activeDocument().Range(8, 13)->setText(donya + u" ");
    loop.advance(200);
    EXPECT_EQ(dropDown.Items()[0].Caption, donya);
    EXPECT_EQ(loop.runningTimers(), 0u);
}

// A selection that rests for weeks on a word without a Persian letter: the
// quiet time stops at its largest count and the timer still polls.
TEST_F(CorrectionController, TheQuietTimeStopsAtItsLargestCount) {
    showDocument(salam + u" يك salam 12\r");
    // Caret 9 rests on the Latin word, so the timer keeps polling.
    word->userSelect(9, 9);
    loop.advance(600);
    TTimer* timer = nullptr;
    // The controller's timer is looked up among the module's components; the last TTimer found is
    // taken.
    for (int i = 0; i < module.ComponentCount(); ++i) {
        if (auto* found = dynamic_cast<TTimer*>(module.Components(i))) timer = found;
    }
    ASSERT_NE(timer, nullptr);
    // Longer ticks: the second passes 2^31 ms of quiet time.
    constexpr Tmilliseconds longTick = Tmilliseconds{1} << 30;
    timer->setInterval(longTick);
    // Two long ticks add 2^31 ms, one more than the largest 32-bit signed value. The refresh
    // checked below comes only if the count still reads as long enough after passing that value.
    loop.advance(2 * longTick);
    word->activeDocument().Range(8, 13)->setText(donya + u" ");
    loop.advance(longTick);
    EXPECT_EQ(dropDown.Items()[0].Caption, donya);
}

TEST_F(CorrectionController, SameWordRebuildsNothing) {
    showDocument(donya + u" " + donya);
    // The draw count after the first refresh; a second refresh on the same text must not redraw
    // the list.
    const int redraws = dropDown.redrawCount();
    lettersButton.setEnabled(false);
    // Caret 6 lies in the second دنیا: another place, but the same word.
    word->userSelect(6, 6);
    loop.advance(600);
    EXPECT_EQ(dropDown.redrawCount(), redraws);
    // The refresh still ran and enabled the button; it only skipped rebuilding the list.
    EXPECT_TRUE(lettersButton.Enabled());
}

TEST_F(CorrectionController, NoSelectionChangesNothingAndStopsTheTimer) {
    showDocument(donya);
    word->userSelect(2, 2);
    // With the document window closed there is no selection; the tick changes no control yet still
    // stops the timer.
    word->setDocumentWindowOpen(false);
    lettersButton.setEnabled(false);
    loop.advance(600);
    EXPECT_FALSE(lettersButton.Enabled());
    EXPECT_EQ(loop.runningTimers(), 0u);
}

TEST_F(CorrectionController, NothingBeforeWordConnects) {
    // Without a Word connection, the direct reset below starts the count with no selection to
    // read.
    module.disconnect();
    word->newDocument(donya);
    correction->resetTimePassedFromLastSelectionChange();
    loop.advance(2000);
    EXPECT_EQ(dropDown.Items()[0].Caption, u"");
    // The timer keeps polling while no Word is connected.
    EXPECT_EQ(loop.runningTimers(), 1u);
}

TEST_F(CorrectionController, PickRecordsInTheUserListThenTheSessionAndReplaces) {
    testEngine.engine().farsiFromLatinWord(u"salam");
    showDocument(salam + u" " + donya);
    // Item 1 is salamSad; the pick writes it over salam and its trailing blank, leaving the caret
    // at 5, behind that blank.
    EXPECT_TRUE(dropDown.userPicks(1));
    EXPECT_EQ(text(), salamSad + u" " + donya + u"\r");
    EXPECT_EQ(word->Selection()->Start(), 5);
    EXPECT_EQ(word->Selection()->End(), 5);
    // The user list gets a line in the form latin=persian, as UTF-8 with a byte-order mark and
    // CRLF, and the session then converts both ways with the new pair.
    EXPECT_EQ(testEngine.userCorrectionFile(),
              "\xEF\xBB\xBFsalam=" + encodeUtf8(salamSad) + "\r\n");
    EXPECT_EQ(testEngine.engine().farsiFromLatinWord(u"salam"), salamSad);
    EXPECT_EQ(testEngine.engine().latinFromFarsiWord(salamSad), u"salam");
}

TEST_F(CorrectionController, PickFromTheCommandBarList) {
    testEngine.engine().farsiFromLatinWord(u"salam");
    showDocument(salam + u" " + donya);
    // The fixture does not wire the list's change event; forwarding its Text() is how a choice
    // reaches the controller here.
    barList->OnChange = [this](TObject*) {
        correction->onAlternativeWordsDropDownChange(barList->Text());
    };
    EXPECT_TRUE(barList->userChooses(3));
    EXPECT_EQ(text(), saalem + u" " + donya + u"\r");
}

TEST_F(CorrectionController, PickForWordWithoutLatinFormReplacesAndRecordsNothing) {
    TwordList hash;
    showDocument(salam + u" x");
    // Without a prior conversion salam has no Latin form, so no user-list line can be keyed; the
    // pick still writes item 2, saalem.
    EXPECT_TRUE(dropDown.userPicks(2));
    EXPECT_EQ(text(), saalem + u" x\r");
    EXPECT_EQ(testEngine.userCorrectionFile(), "");
}

TEST_F(CorrectionController, LatinChangeReplacesTheWordAndLeavesTheCaretBehindIt) {
    testEngine.engine().farsiFromLatinWord(u"salam");
    showDocument(salam + u" " + donya);
    // The typed text is converted by the engine and written over the word. The caret at 4 sits
    // right behind the new word, before the blank, one short of where a pick leaves it.
    EXPECT_TRUE(latinEdit.userEntersText(u"donya"));
    EXPECT_EQ(text(), donya + u" " + donya + u"\r");
    EXPECT_EQ(word->Selection()->Start(), 4);
    EXPECT_EQ(word->Selection()->End(), 4);
    // A Latin change writes nothing to the user list.
    EXPECT_EQ(testEngine.userCorrectionFile(), "");
}

TEST_F(CorrectionController, LatinChangeThatNoLineCanHoldIsNotRecorded) {
    testEngine.engine().farsiFromLatinWord(u"salam");
    showDocument(salam + u" " + donya);
    // The text holds =, the separator of a user-list line, so it is not recorded, and the engine
    // still converts man to من.
    EXPECT_TRUE(latinEdit.userEntersText(u"man=x"));
    EXPECT_EQ(testEngine.engine().farsiFromLatinWord(u"man"), u"من");
    EXPECT_EQ(testEngine.userCorrectionFile(), "");
}

TEST_F(CorrectionController, LatinChangeWithoutTrailingBlank) {
    testEngine.engine().farsiFromLatinWord(u"salam");
    // The full stop ends the word, so the written range is the four letters alone.
    showDocument(salam + u".");
    EXPECT_TRUE(latinEdit.userEntersText(u"donya"));
    EXPECT_EQ(text(), donya + u".\r");
    EXPECT_EQ(word->Selection()->Start(), 3); // before the new word's last letter
}

// A selection that reaches into the blanks in front of the word: each road
// writes over the word and its trailing blanks and keeps the blanks in front.
TEST_F(CorrectionController, ReplacementsKeepTheBlanksInFrontOfTheWord) {
    // Offsets: the blanks 0–1, salam 2–5, the trailing blanks 6–8, donya from 9.
    const std::u16string lead = u"  ";
    const std::u16string trail = u"   ";
    // A pick and the letter editor leave the caret at 9, behind the trailing blanks (2 + 4 + 3). A
    // Latin change leaves it one position earlier, at 8, as it does in the other tests.
    const struct {
        const char* road;
        std::function<void()> replace;
        std::u16string word;
        int caret;
    } roads[] = {
        {"pick", [this] { EXPECT_TRUE(dropDown.userPicks(1)); }, salamSad, 9},
        {"Latin change", [this] { EXPECT_TRUE(latinEdit.userEntersText(u"donya")); }, donya, 8},
        {"letter editor", [this] { editLettersFromLatin(u"donya"); },
         donya, 9},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        testEngine.engine().farsiFromLatinWord(u"salam");
        word->newDocument(lead + salam + trail + donya);
        // Selecting 1–3 makes the word's range start in the leading blanks, the case this test is
        // about.
        word->userSelect(1, 3); // the word range starts with the blanks
        loop.advance(600);
        ASSERT_EQ(dropDown.Items()[0].Caption, salam);
        road.replace();
        EXPECT_EQ(text(), lead + road.word + trail + donya + u"\r");
        EXPECT_EQ(word->Selection()->Start(), road.caret);
        EXPECT_EQ(word->Selection()->End(), road.caret);
    }
}

// A word selected with its paragraph mark (a triple click): each road
// writes the word alone, so the paragraphs keep their number and direction,
// and the caret ends behind the mark (before it after a Latin change).
TEST_F(CorrectionController, ReplacementsKeepTheParagraphMarkBehindTheWord) {
    // caretBeforeEnd says how far before wordStart + 5, the position behind the mark, the caret
    // ends: 0 for a pick or the editor, 1 for a Latin change.
    const struct {
        const char* road;
        std::function<void()> replace;
        std::u16string word;
        int caretBeforeEnd;
    } roads[] = {
        {"pick", [this] { EXPECT_TRUE(dropDown.userPicks(1)); }, salamSad, 0},
        {"Latin change", [this] { EXPECT_TRUE(latinEdit.userEntersText(u"donya")); }, donya, 1},
        {"letter editor", [this] { editLettersFromLatin(u"donya"); },
         donya, 0},
    };
    const struct {
        const char* what;
        std::u16string before;
        std::u16string after;
        // salam starts after u"hello\r" (6 characters) in the first document and at 0 in the
        // second.
        int wordStart;
    } documents[] = {
        {"left-to-right paragraph first", u"hello\r", u"\rbye", 6},
        {"right-to-left paragraph first", u"", u"\rhello", 0},
    };
    for (const auto& road : roads) {
        for (const auto& document : documents) {
            SCOPED_TRACE(std::string(road.road) + ", " + document.what);
            testEngine.engine().farsiFromLatinWord(u"salam");
            word->newDocument(document.before + salam + document.after);
            const int wordStart = document.wordStart;
            // Only the word's paragraph is made right-to-left, so the checks below can tell the
            // two paragraphs apart.
            word->activeDocument().setParagraphRightToLeft(wordStart, true);
            // wordStart + 5 spans the four letters and the mark.
            word->userSelect(wordStart, wordStart + 5); // the word and its mark
            loop.advance(600);
            ASSERT_EQ(dropDown.Items()[0].Caption, salam);
            road.replace();
            EXPECT_EQ(text(), document.before + road.word + document.after + u"\r");
            EXPECT_TRUE(word->activeDocument().paragraphIsRightToLeft(wordStart));
            // Position wordStart + 5 lies in the following paragraph, which keeps its
            // left-to-right direction.
            EXPECT_FALSE(word->activeDocument().paragraphIsRightToLeft(wordStart + 5));
            EXPECT_EQ(word->Selection()->Start(), wordStart + 5 - road.caretBeforeEnd);
            EXPECT_EQ(word->Selection()->End(), wordStart + 5 - road.caretBeforeEnd);
        }
    }
}

// An emptied edit box, or one of blanks, converts nothing and shows no error,
// also for a word at the document's start.
TEST_F(CorrectionController, EmptyOrBlankLatinTextChangesNothing) {
    testEngine.engine().farsiFromLatinWord(u"salam");
    showDocument(salam + u" " + donya);
    // The inputs are an empty box, one blank, and blanks mixed with a tab.
    for (const std::u16string latin : {u"", u" ", u" \t "}) {
        SCOPED_TRACE(encodeUtf8(latin));
        EXPECT_TRUE(latinEdit.userEntersText(latin));
        EXPECT_EQ(text(), salam + u" " + donya + u"\r");
        // The caret stays at 1, where showDocument put it.
        EXPECT_EQ(word->Selection()->Start(), 1);
        EXPECT_TRUE(module.shownErrorBoxes().empty());
    }
    // The session list holds only the conversion of salam made above, so none of the blank inputs
    // was converted.
    EXPECT_EQ(testEngine.engine().sessionLatinToFarsiList.Count(), 1);
}

// A pick or a Latin change made for a word that the controls no longer
// show (the selection has not rested yet, or the command bar's list was left
// from an earlier word) only updates the controls.
TEST_F(CorrectionController, ChangeForAWordTheControlsDoNotShowOnlyUpdatesThem) {
    const std::u16string ketab = u"کتاب";
    // Offsets: salam 0–3, blank 4, ketab 5–8, mark 9, hello 10–14.
    const std::u16string document = salam + u" " + ketab + u"\rhello";
    barList->OnChange = [this](TObject*) {
        correction->onAlternativeWordsDropDownChange(barList->Text());
    };
    // In the first two cases, 5–10 selects ketab with its mark while the controls still show
    // salam, because no time passes. In the third, caret 11 rests inside hello, which clears the
    // ribbon but leaves the command bar's list from salam.
    const struct {
        const char* what;
        int selectionStart;
        int selectionEnd;
        int restFor;
        std::function<void()> change;
    } cases[] = {
        {"pick at once", 5, 10, 0, [this] { EXPECT_TRUE(dropDown.userPicks(1)); }},
        {"Latin change at once", 5, 10, 0,
         [this] { EXPECT_TRUE(latinEdit.userEntersText(u"donya")); }},
        {"pick from the command bar over a Latin word", 11, 11, 600,
         [this] { EXPECT_TRUE(barList->userChooses(2)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testEngine.engine().farsiFromLatinWord(u"salam");
        showDocument(document);
        ASSERT_EQ(dropDown.Items()[0].Caption, salam);
        word->userSelect(c.selectionStart, c.selectionEnd);
        loop.advance(c.restFor);
        c.change();
        EXPECT_EQ(text(), document + u"\r");
        EXPECT_EQ(testEngine.userCorrectionFile(), "");
        EXPECT_EQ(testEngine.engine().farsiFromLatinWord(u"salam"), salam);
        EXPECT_EQ(word->Selection()->Start(), c.selectionStart);
        // Afterwards the ribbon follows the selection: ketab when it was selected without resting,
        // empty over the Latin word.
        EXPECT_EQ(dropDown.Items()[0].Caption, c.restFor == 0 ? ketab : u"");
    }
}

// A refresh that fails halfway leaves no guard set: picks work afterwards.
TEST_F(CorrectionController, FailedRefreshClearsTheGuards) {
    testEngine.engine().farsiFromLatinWord(u"salam");
    // Created on the module like commandBar, but given no controls.
    auto* shortBar = new TadxCommandBar(&module); // lacks the list at index 2
    // A second controller on the same module and ribbon controls, whose refresh fails when it
    // reaches the command bar.
    TCorrectionForWord failing(module, *alternatives, u"alternativeWordsAdxRibbonDropDown",
                               u"editLatinAdxRibbonEdit", u"editLatinButton",
                               u"editLettersAdxRibbonButton", shortBar);
    word->newDocument(salam + u" " + donya);
    // Selection changes now go to the failing controller instead of the fixture's.
    word->setSelectionChangeHandler([&] { failing.resetTimePassedFromLastSelectionChange(); });
    word->userSelect(1, 1);
    loop.advance(600);
    EXPECT_EQ(dropDown.Items()[0].Caption, salam); // rebuilt up to the command bar
    // The timer stops even though the refresh ended in an error.
    EXPECT_EQ(loop.runningTimers(), 0u);
    // A pick after the failed refresh still replaces the word.
    failing.onAlternativeWordsDropDownChange(salamSad);
    EXPECT_EQ(text(), salamSad + u" " + donya + u"\r");
}

TEST_F(CorrectionController, FailedWordCallDuringRefreshIsDropped) {
    word->newDocument(donya);
    // Refusing Range.Expand makes a Word call the refresh needs fail. No error leaves
    // loop.advance, the timer stops and the list is not refilled.
    word->refuseCalls("Range.Expand");
    word->userSelect(1, 1);
    loop.advance(600);
    EXPECT_EQ(loop.runningTimers(), 0u);
    EXPECT_EQ(dropDown.Items()[0].Caption, u"");
}

class LetterEditing : public CorrectionController {
protected:
    // Captions of the editor's two context labels, filled by okReadingContexts.
    std::vector<std::u16string> contexts;
    // A cancel that reads the context labels first.
    TscriptedUser okReadingContexts() {
        return TscriptedUser()
            .look([this](TForm& form) {
                // A form of another type would throw std::bad_cast here.
                auto& editor = dynamic_cast<TletterEditorForm&>(form);
                contexts = {editor.farsiContextBeforeLabel->Caption(),
                            editor.farsiContextAfterLabel->Caption()};
            })
            .click("cancelButton");
    }
};

TEST_F(LetterEditing, OkWritesTheEditedWordAndCancelKeepsIt) {
    testEngine.engine().farsiFromLatinWord(u"salam");
    // Offsets: donya 0–3, blank 4, salam 5–8, blank 9, donya 10–13; caret 6 is in salam.
    word->newDocument(donya + u" " + salam + u" " + donya);
    word->userSelect(6, 6);
    // Picks item 1 of ComboBox1 and confirms; the test checks only that the word changed, not what
    // it became.
    toolkit.addModalUser(TscriptedUser().pick("ComboBox1", 1).click("okButton"));
    correction->editWordLetters();
    const auto edited = text();
    EXPECT_NE(edited, donya + u" " + salam + u" " + donya + u"\r");
    EXPECT_EQ(edited.substr(0, 5), donya + u" ");
    EXPECT_TRUE(edited.ends_with(u" " + donya + u"\r"));
    // 10 = 5 + 4 letters + 1 blank.
    EXPECT_EQ(word->Selection()->Start(), 10); // behind the word's trailing blank

    word->userSelect(6, 6);
    // Cancel discards a different pick, so text and caret stay as after the first edit.
    toolkit.addModalUser(TscriptedUser().pick("ComboBox1", 2).click("cancelButton"));
    correction->editWordLetters();
    EXPECT_EQ(text(), edited);
    EXPECT_EQ(word->Selection()->Start(), 10);
    // Both scripted users were consumed, so each editWordLetters call showed the editor.
    EXPECT_EQ(toolkit.modalUsersLeft(), 0u);
}

TEST_F(LetterEditing, ContextsNearTheEdgesOfTheDocument) {
    word->newDocument(salam + u" " + donya);
    word->userSelect(1, 1);
    toolkit.addModalUser(okReadingContexts());
    correction->editWordLetters(); // the word starts at 0: no context before
    // The word's range takes in its trailing blank, so the after context begins at donya and runs
    // to the final mark.
    EXPECT_EQ(contexts, (std::vector<std::u16string>{u"", donya + u"\r"}));
    EXPECT_EQ(text(), salam + u" " + donya + u"\r");
    // Caret 7 lies in donya, which starts at 5.
    word->userSelect(7, 7);
    toolkit.addModalUser(okReadingContexts());
    correction->editWordLetters(); // both windows stay inside the document
    EXPECT_EQ(contexts, (std::vector<std::u16string>{salam + u" ", u"\r"}));
}

TEST_F(LetterEditing, WordWithoutPersianLetterIsOnlySelected) {
    word->newDocument(u"salam donya");
    word->userSelect(1, 1);
    correction->editWordLetters();
    // Without a Persian letter the editor is not opened; instead the word and its trailing blank,
    // 0–6, are selected.
    EXPECT_EQ(word->Selection()->Start(), 0);
    EXPECT_EQ(word->Selection()->End(), 6);
    EXPECT_EQ(toolkit.shownForms().size(), 0u);
}

} // namespace
} // namespace tolvirak
