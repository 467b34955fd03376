/*
 * Checks TwordSim's document model: direction kept per character in runs and per paragraph in the
 * paragraph mark, stories with positions of their own, a selection tied to an open window and an
 * open document, and the logs of calls, status bar, cursor and mail that the simulator records.
 * Calls on closed objects, values outside the accepted lists and members set to be refused throw
 * EwordCallRefused. The last test edits a TsimStory at random and checks that the units it keeps
 * up to date match those unitAt finds in the text afresh.
 */
#include "hosts/wordsim/wordSim.h"

#include "hosts/wordsim/simStory.h"
#include "hosts/wordsim/wordUnits.h"
#include "platform/system/systemServicesU.h"
#include "tests/support/temporaryFolder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>

namespace tolvirak {
namespace {

using testing::TtemporaryFolder;

class TwordSimTest : public ::testing::Test {
protected:
    TwordSim word;
};

TEST_F(TwordSimTest, RunDirectionIsPerCharacter) {
    // Six characters plus the final mark, so rightToLeftRuns gives one flag per position, seven in
    // all, with R marking a right-to-left character.
    auto& document = word.newDocument(u"yek do");
    auto selection = word.Selection();
    selection->SetRange(4, 6);
    selection->RtlRun();
    EXPECT_EQ(document.rightToLeftRuns(), u"....RR.");
    selection->SetRange(5, 6);
    selection->LtrRun();
    EXPECT_EQ(document.rightToLeftRuns(), u"....R..");
    selection->SetRange(1, 1);
    selection->RtlRun();
    EXPECT_EQ(document.rightToLeftRuns(), u"....R..") << "an insertion point holds no text";
}

TEST_F(TwordSimTest, ParagraphDirectionCoversTheSelectedParagraphs) {
    // paragraphs: "yek\r" 0-3, "do\r" 4-6, "se\r" 7-9
    auto& document = word.newDocument(u"yek\rdo\rse");
    auto selection = word.Selection();
    // Positions 2 to 5 reach into the first and second paragraphs, so both turn right-to-left.
    selection->SetRange(2, 5);
    selection->RtlPara();
    EXPECT_TRUE(document.paragraphIsRightToLeft(0));
    EXPECT_TRUE(document.paragraphIsRightToLeft(4));
    EXPECT_FALSE(document.paragraphIsRightToLeft(7));

    selection->SetRange(0, 4);
    selection->LtrPara();
    EXPECT_FALSE(document.paragraphIsRightToLeft(0));
    EXPECT_TRUE(document.paragraphIsRightToLeft(4)) << "a selection ending where a paragraph "
                                                       "starts leaves that paragraph";
    selection->SetRange(8, 8);
    selection->RtlPara();
    EXPECT_TRUE(document.paragraphIsRightToLeft(7)) << "an insertion point sets its paragraph";
}

TEST_F(TwordSimTest, ParagraphDirectionLivesInTheParagraphMark) {
    auto& document = word.newDocument(u"yek do\rse");
    document.setParagraphRightToLeft(0, true);
    word.userSelect(3, 3);
    // Return at 3 splits "yek do" into "yek\r" and " do\r"; the new mark copies the direction, so
    // the paragraph at 4 is right-to-left while "se" at 8 is not.
    word.pressKey({wordsim::vkReturn});
    EXPECT_EQ(document.text(), u"yek\r do\rse\r");
    EXPECT_TRUE(document.paragraphIsRightToLeft(0)) << "a split keeps the direction on both";
    EXPECT_TRUE(document.paragraphIsRightToLeft(4));
    EXPECT_FALSE(document.paragraphIsRightToLeft(8));

    // Selecting 7 to 8 takes only the mark ending " do", so backspace joins that paragraph to "se"
    // under the third paragraph's left-to-right mark.
    word.userSelect(7, 8);
    word.pressKey({wordsim::vkBack});
    EXPECT_EQ(document.text(), u"yek\r dose\r");
    EXPECT_FALSE(document.paragraphIsRightToLeft(4))
        << "a merged paragraph has the direction of the mark that stays";
}

TEST_F(TwordSimTest, StoriesAreSeparate) {
    auto& document = word.newDocument(u"main text");
    // addStory returns the story's number; the main text is story 0.
    const int header = document.addStory(u"header", wdPrimaryHeaderStory);
    auto mainRange = document.Range(5, 9);
    document.selectInStory(header, 6, 6);

    auto selection = word.Selection();
    EXPECT_EQ(selection->StoryType(), wdPrimaryHeaderStory);
    selection->setText(u" line");
    EXPECT_EQ(document.text(header), u"header line\r");
    EXPECT_EQ(mainRange->Start(), 5) << "an edit in one story moves no range of another";
    EXPECT_EQ(mainRange->Text(), u"text");

    // Expanding to the story spans the header's 12 characters, final mark included.
    selection->Expand(wdStory);
    EXPECT_EQ(selection->Start(), 0);
    EXPECT_EQ(selection->End(), 12);
    EXPECT_EQ(selection->Range()->Text(), u"header line\r");
    EXPECT_EQ(document.Range(0, 4)->Text(), u"main") << "a document's range is of the main text";

    mainRange->Select();
    EXPECT_EQ(document.selectionStory(), 0);
    EXPECT_EQ(selection->StoryType(), wdMainTextStory);
    EXPECT_EQ(selection->Start(), 5);
}

TEST_F(TwordSimTest, SelectionChangesAreReported) {
    word.newDocument(u"salam ketab");
    int changes = 0;
    word.setSelectionChangeHandler([&] { ++changes; });
    auto selection = word.Selection();

    selection->SetRange(0, 5);
    EXPECT_EQ(changes, 1);
    selection->SetRange(0, 5);
    EXPECT_EQ(changes, 1) << "no change, no event";
    // Select, Collapse and Expand each move the selection here, adding three events to the first.
    word.ActiveDocument()->Range(6, 11)->Select();
    selection->Collapse(wdCollapseEnd);
    selection->Expand(wdWord);
    EXPECT_EQ(changes, 4);

    word.ActiveDocument()->Range(0, 0)->setText(u"ah ");
    word.typeText(u"x");
    EXPECT_EQ(changes, 4) << "edits through ranges and typing report nothing";
    // userSelect and the arrow key each move the caret, one event apiece.
    word.userSelect(1, 1);
    word.pressKey({wordsim::vkRight});
    EXPECT_EQ(changes, 6) << "the user moving the selection is reported";
}

TEST_F(TwordSimTest, NoSelectionWhileNoDocumentWindowIsOpen) {
    auto& document = word.newDocument(u"salam");
    auto selection = word.Selection();
    // Closing the window keeps the document active; only the selection goes away.
    word.setDocumentWindowOpen(false);
    EXPECT_EQ(word.Selection(), nullptr);
    EXPECT_THROW(selection->Start(), EwordCallRefused);
    EXPECT_THROW(document.Range(0, 1)->Select(), EwordCallRefused);
    word.typeText(u"ab");
    EXPECT_EQ(document.text(), u"salam\r") << "keys reach no document";
    EXPECT_EQ(word.ActiveDocument()->FullName(), u"Document1");

    word.setDocumentWindowOpen(true);
    EXPECT_EQ(word.Selection(), selection) << "the window's selection object stays the same";
}

TEST_F(TwordSimTest, ClosedDocumentsRefuseEveryCall) {
    word.newDocument(u"one");
    auto& second = word.newDocument(u"two");
    EXPECT_EQ(second.FullName(), u"Document2");
    auto range = word.ActiveDocument()->Range(0, 3);
    auto selection = word.Selection();
    // All three objects belong to Document2, the active one.
    auto font = range->Font();

    word.closeActiveDocument();
    EXPECT_THROW(range->Text(), EwordCallRefused);
    EXPECT_THROW(font->Name(), EwordCallRefused);
    EXPECT_THROW(selection->Start(), EwordCallRefused);
    EXPECT_EQ(word.ActiveDocument()->FullName(), u"Document1");
    // Document1 becomes active again, with a collapsed selection.
    EXPECT_EQ(word.Selection()->Range()->Text(), u"");

    word.closeActiveDocument();
    EXPECT_EQ(word.Selection(), nullptr);
    EXPECT_THROW(word.ActiveDocument(), EwordCallRefused);
    // The interface call refuses with EwordCallRefused; the simulator's own accessor
    // activeDocument throws std::runtime_error.
    EXPECT_THROW(word.activeDocument(), std::runtime_error);
}

TEST_F(TwordSimTest, RefusesValuesOutsideWordsLists) {
    word.newDocument(u"salam");
    auto selection = word.Selection();
    // 3, 99 and 5 are outside the accepted unit and collapse values, and 4 is outside the cursor
    // values.
    EXPECT_THROW(selection->Expand(3), EwordCallRefused);
    EXPECT_THROW(word.ActiveDocument()->Range(0, 1)->Expand(99), EwordCallRefused);
    EXPECT_THROW(selection->Collapse(5), EwordCallRefused);
    EXPECT_THROW(word.System()->setCursor(4), EwordCallRefused);
    EXPECT_THROW(word.ActiveDocument()->Range(0, 1)->Font()->setName(u""), EwordCallRefused);
    // "salam\r" has positions 0 to 5, so selection end 7, range end 9 and position 6 all lie
    // beyond it, and story 1 was never added.
    EXPECT_THROW(word.userSelect(0, 7), EwordCallRefused);
    auto& document = word.activeDocument();
    EXPECT_THROW(document.setFont(2, 9, u"Arial", 10), EwordCallRefused);
    EXPECT_THROW(document.characterFormat(6), EwordCallRefused);
    EXPECT_THROW(document.text(1), EwordCallRefused);
}

TEST_F(TwordSimTest, StatusBarAndMousePointerAreRecorded) {
    word.setStatusBar(u"a");
    word.setStatusBar(u"b");
    word.System()->setCursor(wdCursorWait);
    word.System()->setCursor(wdCursorNormal);
    EXPECT_EQ(word.statusBarText(), u"b");
    EXPECT_EQ(word.statusBarHistory(), (std::vector<std::u16string>{u"a", u"b"}));
    EXPECT_EQ(word.cursor(), wdCursorNormal);
    EXPECT_EQ(word.cursorHistory(), (std::vector<int>{wdCursorWait, wdCursorNormal}));
}

TEST_F(TwordSimTest, RefusesCallsOnDemand) {
    word.newDocument(u"salam ketab");
    word.clearCallLog();
    // With a count of 1, the first setText below goes through and the second is refused;
    // acceptAllCalls lifts the refusal.
    word.refuseCalls("Range.setText", 1);
    auto range = word.ActiveDocument()->Range(0, 5);
    range->setText(u"a");
    try {
        range->setText(u"b");
        FAIL() << "not refused";
    } catch (const EwordCallRefused& refusal) {
        EXPECT_EQ(refusal.member(), "Range.setText");
    }
    EXPECT_EQ(word.ActiveDocument()->Range(0, 1)->Text(), u"a");
    word.acceptAllCalls();
    range->setText(u"c");
    // clearCallLog dropped the setup calls; the refused call is still logged, and a Text read
    // counts as a call too.
    EXPECT_EQ(word.callLog(),
              (std::vector<std::string>{
                  "Application.ActiveDocument", "Document.Range", "Range.setText", "Range.setText",
                  "Application.ActiveDocument", "Document.Range", "Range.Text", "Range.setText"}));
}

TEST_F(TwordSimTest, FontNamesAreSettable) {
    word.setFontNames({u"Tahoma"});
    word.addFontName(u"IranNastaliq");
    auto names = word.FontNames();
    ASSERT_EQ(names->Count(), 2);
    // Item counts from 1.
    EXPECT_EQ(names->Item(2), u"IranNastaliq");
}

TEST_F(TwordSimTest, FontNamesTakeTheFamiliesOfTheirSourceOnce) {
    struct TfontSource : TsystemServices {
        std::vector<std::u16string> families{u"Tahoma", u"IranNastaliq"};
        std::filesystem::path libraryFileName() override { return {}; }
        std::filesystem::path temporaryFolder() override { return {}; }
        int addFontResource(const std::filesystem::path&) override { return 0; }
        std::vector<std::u16string> fontFamilies() override { return families; }
    } source;
    word.setFontNames({u"Arial", u"Tahoma"});
    // The source's families join the names already set, each name once: Arial, Tahoma and
    // IranNastaliq.
    word.listFontFamiliesOf(&source);
    auto names = word.FontNames();
    ASSERT_EQ(names->Count(), 3);
    EXPECT_EQ(names->Item(3), u"IranNastaliq");
    // FontNames reads the source again on each access rather than keeping a snapshot.
    source.families.push_back(u"Vazir");
    EXPECT_EQ(names->Item(4), u"Vazir") << "a family added later is listed at once";
    // Detaching the source leaves only the two names set directly.
    word.listFontFamiliesOf(nullptr);
    EXPECT_EQ(names->Count(), 2);
}

TEST_F(TwordSimTest, GrowthCanStallAtASize) {
    auto& document = word.newDocument(u"ab");
    document.setSize(0, 1, 10);
    document.setSize(1, 2, 12);
    word.stallFontGrowthAt(11);
    auto font = word.ActiveDocument()->Range(0, 2)->Font();
    // Per Grow, the sizes of the two characters: 10 rises to 10.5 and then stops at the stall size
    // 11, while the 12-point character never changes.
    const float expected[][2] = {{10.5F, 12}, {11, 12}, {11, 12}};
    for (const auto& sizes : expected) {
        font->Grow();
        EXPECT_EQ(document.characterFormat(0).size, sizes[0]);
        EXPECT_EQ(document.characterFormat(1).size, sizes[1]);
    }
    // Clearing the stall lets 11 grow to 12.
    word.stallFontGrowthAt(std::nullopt);
    font->Grow();
    EXPECT_EQ(document.characterFormat(0).size, 12.0F);
}

TEST_F(TwordSimTest, SelectionCanBeWithoutDocument) {
    word.newDocument(u"salam");
    // Only Document() changes: it answers null until the switch is turned off.
    word.setSelectionWithoutDocument(true);
    EXPECT_EQ(word.Selection()->Document(), nullptr);
    EXPECT_EQ(word.Selection()->Start(), 0) << "the selection itself still answers";
    word.setSelectionWithoutDocument(false);
    EXPECT_EQ(word.Selection()->Document(), word.ActiveDocument());
}

TEST_F(TwordSimTest, SendMailIsRecorded) {
    auto& document = word.newDocument(u"salam");
    document.SendMail();
    ASSERT_EQ(word.sentMails().size(), 1U);
    EXPECT_EQ(word.sentMails()[0].fullName, u"Document1");
    // The mailed text includes the final paragraph mark.
    EXPECT_EQ(word.sentMails()[0].text, u"salam\r");
}

TEST_F(TwordSimTest, NewDocumentsTakeTheDefaultFormat) {
    word.setDefaultFormat(u"Tahoma", 10);
    auto& document = word.newDocument(u"a");
    EXPECT_EQ(document.characterFormat(0), (wordsim::TcharacterFormat{u"Tahoma", 10, false}));
    EXPECT_EQ(document.characterFormat(1).fontName, u"Tahoma") << "the final mark too";
}

TEST_F(TwordSimTest, FormattedTextCarriesFontsSizesAndBothDirections) {
    auto& original = word.newDocument(u"salam\rdo se");
    original.setFont(6, 8, u"Tahoma", 14);
    original.setRightToLeftRun(6, 8, true);
    original.setParagraphRightToLeft(0, true);
    original.setParagraphRightToLeft(6, true);
    // The fourth argument false adds a hidden document, numbered 1 after the original at 0, which
    // the next line reaches through document(1).
    auto added = word.Documents()->Add(wordOmitted, wordOmitted, wordOmitted, false);
    auto& copy = word.document(1);
    auto whole = original.Range(0, 0);
    whole->Expand(wdStory);
    auto target = added->Range(0, 0);
    target->Expand(wdStory);
    // Setting formatted text over the whole target story replaces its contents, so the copy
    // matches the original character for character.
    target->setFormattedText(whole->FormattedText());

    EXPECT_EQ(copy.text(), original.text());
    EXPECT_EQ(target->End(), static_cast<int>(copy.text().size())) << "the range covers the copy";
    // "salam\rdo se\r" has 12 positions; only "do" at 6 and 7 came over right-to-left.
    EXPECT_EQ(copy.rightToLeftRuns(), u"......RR....");
    for (const int position : {0, 6, 11}) {
        EXPECT_EQ(copy.paragraphIsRightToLeft(position), original.paragraphIsRightToLeft(position));
    }
    for (int position = 0; position < static_cast<int>(copy.text().size()); ++position) {
        EXPECT_EQ(copy.characterFormat(position), original.characterFormat(position)) << position;
    }

    // Within one story; the final mark's direction goes along only with the mark.
    auto& same = word.newDocument(u"ab cd");
    same.setParagraphRightToLeft(0, true);
    // Inserting the copy of 3-5 at 0 moves no mark, so the paragraph stays right-to-left.
    same.Range(0, 0)->setFormattedText(same.Range(3, 5)->FormattedText());
    EXPECT_EQ(same.text(), u"cdab cd\r");
    EXPECT_TRUE(same.paragraphIsRightToLeft(0));
}

TEST_F(TwordSimTest, HiddenDocumentsNeverBecomeActiveAndCloseAsAsked) {
    TtemporaryFolder folder;
    auto& shown = word.newDocument(u"shown");
    auto hidden = word.Documents()->Add(wordOmitted, wordOmitted, wordOmitted, false);
    EXPECT_FALSE(word.document(1).isVisible());
    EXPECT_EQ(&word.activeDocument(), &shown);
    EXPECT_EQ(hidden->FullName(), u"Document2");
    // Asking to prompt is refused for the hidden document, and wdSaveChanges is refused as well.
    EXPECT_THROW(hidden->Close(wdPromptToSaveChanges, wordOmitted, wordOmitted), EwordCallRefused);
    EXPECT_THROW(hidden->Close(wdSaveChanges, wordOmitted, wordOmitted), EwordCallRefused)
        << "never saved";
    // Adding from a template name is refused.
    EXPECT_THROW(word.Documents()->Add(u"Normal.dotm", wordOmitted, wordOmitted, wordOmitted),
                 EwordCallRefused);

    const auto file = (folder.path() / "shown.txt").u16string();
    shown.SaveAs(file, wdFormatText, false, wordOmitted, false, wordOmitted, false, false, false,
                 false, false);
    shown.Range(0, 5)->setText(u"changed");
    // Closing the hidden one without saving leaves shown active; closing shown with wdSaveChanges
    // writes its edited text to shown.txt in the text format it was saved in, with CR LF for the
    // mark.
    hidden->Close(wdDoNotSaveChanges, wordOmitted, wordOmitted);
    EXPECT_THROW(hidden->FullName(), EwordCallRefused);
    EXPECT_EQ(word.documentCount(), 1);
    EXPECT_EQ(&word.activeDocument(), &shown);
    word.ActiveDocument()->Close(wdSaveChanges, wordOmitted, wordOmitted);
    EXPECT_EQ(folder.read("shown.txt"), "changed\r\n");
    EXPECT_EQ(word.documentCount(), 0);
    EXPECT_THROW(word.ActiveDocument(), EwordCallRefused);
}

} // namespace
} // namespace tolvirak

namespace tolvirak::wordsim {
namespace {

// The units that a story keeps across edits agree with those found afresh
// in its text, whatever the edits do to words, blanks, apostrophes and
// paragraph marks around them.
TEST(TsimStoryUnits, AgreeWithTheTextAfterEveryEdit) {
    const std::u16string pieces[] = {u"a",  u"bc", u" ",  u"  ", u"'",  u"'d",  u",",
                                     u"?!", u"\r", u"\t", u"",   u"سل", u"2013"};
    // A fixed seed makes the 3000 edits repeat exactly from run to run.
    std::mt19937 random(7);
    TsimStory story(u"salam donya, it's 2013.\rman  ketab\r", {u"Calibri", 11, false});
    for (int edit = 0; edit < 3000; ++edit) {
        const auto& text = story.text();
        // Positions up to and including the length are checked, so the end of the story counts
        // too.
        for (int position = 0; position <= story.length(); ++position) {
            const Tunit expected = unitAt(text, position);
            const int number = story.unitNumberAt(position);
            ASSERT_EQ(story.unit(number), expected) << "edit " << edit << ", position " << position;
            if (expected.end < story.length()) {
                ASSERT_EQ(story.unitNumberAt(expected.end), number + 1); // numbered in order
            }
        }
        const int start = static_cast<int>(random() % story.length());
        // Each edit replaces up to three characters from a random start, clamped to the story's
        // end.
        const int end = std::min(story.length(), start + static_cast<int>(random() % 4));
        std::u16string inserted;
        for (int i = static_cast<int>(random() % 3); i > 0; --i) {
            inserted += pieces[random() % std::size(pieces)];
        }
        // Past 60 characters, edits only delete, so the story stays short.
        if (story.length() > 60) inserted.clear();
        story.replace(start, end, inserted, nullptr);
    }
}

} // namespace
} // namespace tolvirak::wordsim
