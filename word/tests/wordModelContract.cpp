/*
 * The contract that every implementation of the Word object model must meet, run once per factory
 * as a parameterised suite. Each test starts from a new Word holding one empty document and puts
 * text at the start of the main text through a range. It then checks what ranges, the selection,
 * fonts, documents, command bars and the selection-change event report. Positions count UTF-16
 * units from the story's start, and every story ends with a final paragraph mark, so "salam"
 * written into a new document makes a story six units long.
 */
#include "word/tests/wordModelContract.h"

#include "platform/system/systemServicesU.h"
#include "tests/support/temporaryFolder.h"
#include "tests/support/testFont.h"

#include <vector>

namespace tolvirak::testing {

// Gives every test its own Word from the current parameter's factory, so nothing written by one
// test is seen by the next.
void TwordModelContract::SetUp() {
    word = GetParam()->newWord();
}

// A collapsed range at 0 grows by wdStory to the whole main text; after write(u"salam") it answers
// "salam\r", which makes storyLength 6.
std::u16string TwordModelContract::storyText() {
    auto whole = range(0, 0);
    whole->Expand(wdStory);
    return whole->Text();
}

namespace {

// Count is read once before the loop; items are asked for from 1, as the collection counts, and
// each answer is a new range whose text is taken at once.
std::vector<std::u16string> wordTexts(TWordRange& range) {
    auto words = range.Words();
    std::vector<std::u16string> texts;
    const int count = words->Count();
    for (int i = 1; i <= count; ++i)
        texts.push_back(words->Item(i)->Text());
    return texts;
}

// Runs call and expects Word to refuse it.
template <typename Tcall> void expectRefused(Tcall call) {
    // Only EwordCallRefused passes; a call that succeeds or throws any other type fails the test.
    EXPECT_THROW(call(), EwordCallRefused);
}

// A new document's main text is only its final mark, with the insertion point before it at 0.
TEST_P(TwordModelContract, NewDocumentHoldsItsFinalParagraphMark) {
    EXPECT_EQ(storyText(), u"\r");
    EXPECT_EQ(selection()->Start(), 0);
    EXPECT_EQ(selection()->End(), 0);
    EXPECT_EQ(document()->FullName().find_first_of(u"/\\"), std::u16string::npos)
        << "a document never saved has a bare name";
}

TEST_P(TwordModelContract, WordUnitsTakeTheirTrailingBlanks) {
    struct Tcase {
        std::u16string text;
        std::vector<std::u16string> units;
    };
    // Each unit keeps the blanks that follow it. A run of punctuation is a unit of its own and
    // also takes its trailing blank ("salam. ketab" gives "salam", ". ", "ketab"). A paragraph
    // mark inside the text is its own unit, and the final mark always comes last. A zero-width
    // non-joiner or an apostrophe between letters keeps the word whole, and runs of Persian or
    // ASCII digits are units like words.
    const Tcase cases[] = {
        {u"salam  ketab", {u"salam  ", u"ketab", u"\r"}},
        {u"salam. ketab", {u"salam", u". ", u"ketab", u"\r"}},
        {u"salam.", {u"salam", u".", u"\r"}},
        {u"chetori?! khoobam", {u"chetori", u"?! ", u"khoobam", u"\r"}},
        {u"(salam)", {u"(", u"salam", u")", u"\r"}},
        {u"  salam", {u"  ", u"salam", u"\r"}},
        {u"yek\rdo ", {u"yek", u"\r", u"do ", u"\r"}},
        {u"می\u200Cخوام بروم", {u"می\u200Cخوام ", u"بروم", u"\r"}},
        {u"سلام، خوبی؟", {u"سلام", u"، ", u"خوبی", u"؟", u"\r"}},
        {u"ketab2 ۱۳۹۲ 2013", {u"ketab2 ", u"۱۳۹۲ ", u"2013", u"\r"}},
        {u"ma'ni don't", {u"ma'ni ", u"don't", u"\r"}},
    };
    for (const auto& c : cases) {
        // Each UTF-16 unit is cast to char for the trace, so only the ASCII cases read plainly in
        // failure output.
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // write inserts at position 0 rather than replacing, so each case needs a fresh Word to
        // start from an empty story.
        word = GetParam()->newWord();
        write(c.text);
        // The range reaches storyLength, so the final mark is among the units and ends every
        // expected list.
        EXPECT_EQ(wordTexts(*range(0, storyLength())), c.units);
    }
}

TEST_P(TwordModelContract, ExpandByWordGrowsToWholeUnits) {
    struct Tcase {
        int start;
        int end;
        std::u16string expanded;
        int added;
    };
    // "salam ketab." then the final mark
    const Tcase cases[] = {
        {0, 0, u"salam ", 6},      {3, 3, u"salam ", 6}, {5, 5, u"salam ", 6},
        {6, 6, u"ketab", 5},       {11, 11, u".", 1},    {12, 12, u"\r", 1},
        {2, 8, u"salam ketab", 5}, {0, 6, u"salam ", 0}, {10, 12, u"ketab.", 4},
    };
    // Positions: "salam" 0..5, the blank at 5, "ketab" 6..11, the point at 11, the final mark at
    // 12. For {2, 8} the start drops to 0 and the end rises to 11, so 6 units become 11 and 5 are
    // added. A caret on the blank at 5 grows to "salam " because the blank belongs to the word
    // before. {10, 12} grows to 6..12, adding 4.
    write(u"salam ketab.");
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.start << " to " << c.end);
        auto r = range(c.start, c.end);
        EXPECT_EQ(r->Expand(wdWord), c.added);
        EXPECT_EQ(r->Text(), c.expanded);

        // The same case runs through the selection, which must expand like a range and report the
        // same count.
        selection()->SetRange(c.start, c.end);
        EXPECT_EQ(selection()->Expand(wdWord), c.added);
        EXPECT_EQ(selection()->Range()->Text(), c.expanded);
    }
}

TEST_P(TwordModelContract, ExpandByStoryCoversTheWholeStory) {
    // Units: "yek" 0..3, the inner mark at 3, "do se" 4..9, the final mark at 9, so the whole
    // story is 0..10 wherever the selection started.
    write(u"yek\rdo se");
    selection()->SetRange(5, 6);
    selection()->Expand(wdStory);
    EXPECT_EQ(selection()->Start(), 0);
    EXPECT_EQ(selection()->End(), 10);
    EXPECT_EQ(selection()->Range()->Text(), u"yek\rdo se\r");
}

TEST_P(TwordModelContract, WordsAreWholeUnitsOfTheRangeAsItIsNow) {
    write(u"salam ketab daftar");
    // range(2, 8) cuts into both "salam " and "ketab ", and Words answers both whole; a caret at 8
    // inside "ketab " gives that one unit.
    EXPECT_EQ(wordTexts(*range(2, 8)), (std::vector<std::u16string>{u"salam ", u"ketab "}));
    EXPECT_EQ(wordTexts(*range(8, 8)), std::vector<std::u16string>{u"ketab "});

    auto span = range(0, 12);
    auto words = span->Words();
    EXPECT_EQ(words->Count(), 2);
    // Growing the range after the collection was taken raises its count from 2 to 3. Item(2) is
    // then "ketab " at 6..12, and indexes 0 and 4 fall outside 1..3.
    span->setEnd(18);
    EXPECT_EQ(words->Count(), 3) << "the collection follows its range";
    auto item = words->Item(2);
    EXPECT_EQ(item->Start(), 6);
    EXPECT_EQ(item->End(), 12);
    expectRefused([&] { words->Item(0); });
    expectRefused([&] { words->Item(4); });
}

TEST_P(TwordModelContract, RangesMoveWithEditsMadeElsewhere) {
    // Each case: text "salam ketab daftar", a tracked range, an edit through
    // another range, and where the tracked range stands afterwards.
    struct Tcase {
        const char* name;
        int start, end;         // tracked range
        int editStart, editEnd; // stretch replaced by the edit
        std::u16string inserted;
        int newStart, newEnd;
    };
    // Text: "salam" 0..5, blank, "ketab" 6..11, blank, "daftar" 12..18. An insertion at a tracked
    // start shifts the range (6..11 to 8..13), while one at its end stays outside it. Replacing
    // "salam" (5 units) by seven units moves 12..18 to 14..20. Deleting 4..8 takes the start to 4
    // and the end back by four to 7. Replacing 9..14 by "Z" leaves the end at 10, the end of the
    // new text.
    const Tcase cases[] = {
        {"insertion before shifts", 6, 11, 0, 0, u"ah ", 9, 14},
        {"insertion after leaves", 6, 11, 12, 12, u"xy", 6, 11},
        {"insertion at the start lands before", 6, 11, 6, 6, u"xy", 8, 13},
        {"insertion at the end lands behind", 6, 11, 11, 11, u"xy", 6, 11},
        {"empty range stays behind an insertion there", 6, 6, 6, 6, u"xy", 8, 8},
        {"replacement before shifts by the difference", 12, 18, 0, 5, u"سلامممم", 14, 20},
        {"replacement inside moves the end", 0, 18, 6, 11, u"کتابی", 0, 18},
        {"replacement at the end moves the end", 0, 11, 6, 11, u"کتاب", 0, 10},
        {"same extent covers the new text", 6, 11, 6, 11, u"کتاب", 6, 10},
        {"deleted text collapses", 6, 11, 4, 12, u"", 4, 4},
        {"partly deleted at the front", 6, 11, 4, 8, u"", 4, 7},
        {"partly replaced at the back", 6, 11, 9, 14, u"Z", 6, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        word = GetParam()->newWord();
        write(u"salam ketab daftar");
        auto tracked = range(c.start, c.end);
        // The edit goes through a second range, so any move of tracked comes from the model
        // keeping ranges in place, not from a call on tracked.
        range(c.editStart, c.editEnd)->setText(c.inserted);
        EXPECT_EQ(tracked->Start(), c.newStart);
        EXPECT_EQ(tracked->End(), c.newEnd);
    }
}

TEST_P(TwordModelContract, WritingARangeLeavesItOverTheNewText) {
    write(u"salam ketab");
    auto r = range(0, 6);
    // Five units over six: the range shrinks to 0..5 and the text after it moves up by one.
    r->setText(u"سلام ");
    EXPECT_EQ(r->Start(), 0);
    EXPECT_EQ(r->End(), 5);
    EXPECT_EQ(r->Text(), u"سلام ");
    EXPECT_EQ(storyText(), u"سلام ketab\r");

    auto caret = range(5, 5);
    // Unlike an empty range that merely stands at an insertion and stays behind it, the range that
    // inserts grows over what it inserted, here 5..8.
    caret->setText(u"va ");
    EXPECT_EQ(caret->Text(), u"va ") << "an insertion is covered by the range that made it";
}

TEST_P(TwordModelContract, TheFinalParagraphMarkStays) {
    write(u"salam");
    // 0..6 reaches past "salam" over the final mark; replacing it keeps the mark, and the range
    // then ends before it.
    auto whole = range(0, 6);
    whole->setText(u"ketab");
    EXPECT_EQ(storyText(), u"ketab\r");
    EXPECT_EQ(whole->Text(), u"ketab");
    range(0, 6)->setText(u"");
    EXPECT_EQ(storyText(), u"\r");
}

TEST_P(TwordModelContract, SelectionTextReplacesOrInsertsAndCoversTheNewText) {
    write(u"salam ketab");
    auto sel = selection();
    sel->SetRange(6, 11);
    // Five units replaced by four, so the selection ends at 10 over the new text.
    sel->setText(u"کتاب");
    EXPECT_EQ(storyText(), u"salam کتاب\r");
    EXPECT_EQ(sel->Start(), 6);
    EXPECT_EQ(sel->End(), 10);

    sel->Collapse(wdCollapseEnd);
    // Inserting a zero-width non-joiner at the caret at 10 leaves the selection over it, 10..11.
    sel->setText(u"\u200C");
    EXPECT_EQ(sel->Start(), 10);
    EXPECT_EQ(sel->End(), 11);
    EXPECT_EQ(storyText(), u"salam کتاب\u200C\r");
}

TEST_P(TwordModelContract, SelectionMovesWithEditsThroughRanges) {
    write(u"salam ketab");
    auto sel = selection();
    sel->SetRange(11, 11);
    // Three units inserted before the caret at 11 move it to 14.
    range(0, 0)->setText(u"ah ");
    EXPECT_EQ(sel->Start(), 14);
    EXPECT_EQ(sel->End(), 14);

    sel->SetRange(3, 9);
    range(3, 9)->setText(u"سلام");
    EXPECT_EQ(sel->Start(), 3);
    EXPECT_EQ(sel->End(), 7) << "the selection over the replaced text covers the new text";
}

TEST_P(TwordModelContract, SelectionRangeIsARangeOfItsOwn) {
    write(u"salam ketab");
    auto sel = selection();
    sel->SetRange(6, 11);
    // r starts over the selection's extent; moving and expanding it must leave the selection at
    // 6..11, and only Select carries r's extent, 0..5, back to the selection.
    auto r = sel->Range();
    r->setStart(0);
    r->Expand(wdStory);
    EXPECT_EQ(sel->Start(), 6);
    EXPECT_EQ(sel->End(), 11);
    r->setStart(0);
    r->setEnd(5);
    r->Select();
    EXPECT_EQ(sel->Start(), 0);
    EXPECT_EQ(sel->End(), 5);
    EXPECT_EQ(sel->Document()->FullName(), document()->FullName());
}

// A range of the selection in a footnote is a range of the footnote: it
// moves, grows and writes there, and the document's ranges stay the main text's.
TEST_P(TwordModelContract, TheSelectionsRangeBelongsToItsStory) {
    write(u"ketab donya");
    EXPECT_EQ(selection()->StoryType(), wdMainTextStory);
    // The factory adds a footnote story holding "salam" and puts the caret at 5 in it; from here
    // Start and End count within the footnote.
    GetParam()->selectInNewStory(*word, wdFootnotesStory, u"salam", 5);
    auto sel = selection();
    EXPECT_EQ(sel->StoryType(), wdFootnotesStory);
    EXPECT_EQ(sel->Start(), 5);
    auto r = sel->Range();
    // 4..5 grows by wdWord to 0..5, the footnote's "salam", while 0..5 of the main text stays
    // "ketab".
    r->setStart(4);
    r->Expand(wdWord);
    EXPECT_EQ(r->Start(), 0);
    EXPECT_EQ(r->Text(), u"salam");
    r->setText(u"سلام");
    r->Expand(wdStory);
    EXPECT_EQ(r->Text(), u"سلام\r");
    EXPECT_EQ(storyText(), u"ketab donya\r");
    EXPECT_EQ(range(0, 5)->Text(), u"ketab");
    // Selecting a range of the document takes the selection back to the main text.
    range(0, 5)->Select();
    EXPECT_EQ(selection()->StoryType(), wdMainTextStory);
}

TEST_P(TwordModelContract, CollapseAndStartEndSetters) {
    write(u"salam ketab");
    auto sel = selection();
    sel->SetRange(2, 8);
    // Collapsing keeps one end: wdCollapseStart keeps 2, wdCollapseEnd keeps 8.
    sel->Collapse(wdCollapseStart);
    EXPECT_EQ(sel->End(), 2);
    sel->SetRange(2, 8);
    sel->Collapse(wdCollapseEnd);
    EXPECT_EQ(sel->Start(), 8);

    sel->SetRange(2, 8);
    // 10 lies past the end 8, so both ends become 10; an end of 4 before that start then brings
    // the start down to 4.
    sel->setStart(10);
    EXPECT_EQ(sel->Start(), 10);
    EXPECT_EQ(sel->End(), 10) << "a start past the end takes the end along";
    sel->setEnd(4);
    EXPECT_EQ(sel->Start(), 4) << "an end before the start takes the start along";
    sel->SetRange(2, 8);
    sel->setEnd(5);
    EXPECT_EQ(sel->Start(), 2);
    EXPECT_EQ(sel->End(), 5);

    auto r = range(2, 8);
    // A range follows the same rule: start 9 past end 8 gives 9..9, and end 1 then gives 1..1.
    r->setStart(9);
    EXPECT_EQ(r->End(), 9);
    r->setEnd(1);
    EXPECT_EQ(r->Start(), 1);
}

TEST_P(TwordModelContract, InvertedPairsAreTakenInOrder) {
    write(u"salam ketab");
    // An inverted pair is taken as its two ends sorted, so 8, 3 becomes 3..8.
    auto r = range(8, 3);
    EXPECT_EQ(r->Start(), 3);
    EXPECT_EQ(r->End(), 8);
    selection()->SetRange(9, 4);
    EXPECT_EQ(selection()->Start(), 4);
    EXPECT_EQ(selection()->End(), 9);
}

TEST_P(TwordModelContract, InsertionPointNeverStandsBehindTheFinalMark) {
    write(u"salam");
    auto sel = selection();
    // "salam\r" is 6 long. A selection caret at 6, behind the final mark, is put back to 5. The
    // selection may still end at 6 while it covers the mark, and collapsing it to its end returns
    // to 5.
    sel->SetRange(6, 6);
    EXPECT_EQ(sel->Start(), 5);
    EXPECT_EQ(sel->End(), 5);
    sel->Expand(wdStory);
    EXPECT_EQ(sel->End(), 6) << "the selection may cover the final mark";
    sel->Collapse(wdCollapseEnd);
    EXPECT_EQ(sel->Start(), 5);
    EXPECT_EQ(range(6, 6)->End(), 6) << "a range may stand there";
}

TEST_P(TwordModelContract, PositionsOutsideTheStoryAreRefused) {
    write(u"salam");
    // length counts the final mark, here 6; positions from 0 to length are valid and anything
    // outside is refused.
    const int length = storyLength();
    expectRefused([&] { range(-1, 2); });
    expectRefused([&] { range(0, length + 1); });
    auto r = range(1, 3);
    expectRefused([&] { r->setStart(-1); });
    expectRefused([&] { r->setEnd(length + 1); });
    EXPECT_EQ(r->Start(), 1) << "a refused call changes nothing";
    EXPECT_EQ(r->End(), 3);
    auto sel = selection();
    sel->SetRange(2, 2);
    expectRefused([&] { sel->SetRange(-2, 0); });
    expectRefused([&] { sel->SetRange(0, length + 1); });
    expectRefused([&] { sel->setStart(-1); });
    expectRefused([&] { sel->setEnd(length + 1); });
    EXPECT_EQ(sel->Start(), 2);
    EXPECT_EQ(sel->End(), 2);
    // The bound itself is accepted: this call must not throw.
    range(0, length);
}

TEST_P(TwordModelContract, RefusalsNameTheMember) {
    write(u"salam");
    // The refusal must name the member as "Range.setStart" and carry the refused value in its
    // message, which EwordCallRefused builds as "Word refused " + member + ": " + reason.
    try {
        range(0, 0)->setStart(-5);
        FAIL() << "not refused";
    } catch (const EwordCallRefused& refusal) {
        EXPECT_EQ(refusal.member(), "Range.setStart");
        EXPECT_NE(std::string(refusal.what()).find("-5"), std::string::npos) << refusal.what();
    }
}

TEST_P(TwordModelContract, FontNamesAndSizes) {
    write(u"salam ketab");
    auto all = range(0, 11);
    all->Font()->setName(u"Tahoma");
    EXPECT_EQ(all->Font()->Name(), u"Tahoma");
    range(6, 11)->Font()->setName(u"Arial");
    EXPECT_EQ(all->Font()->Name(), u"") << "mixed fonts have no name";
    EXPECT_EQ(range(6, 11)->Font()->Name(), u"Arial");

    // Sizes are set through the factory, as the interface only reads them: 10 for 0..6 and 12 for
    // 6..11, so the whole range has no single size and answers wdUndefined.
    GetParam()->setFontSize(*word, 0, 6, 10);
    GetParam()->setFontSize(*word, 6, 11, 12);
    EXPECT_EQ(range(0, 6)->Font()->Size(), 10.0F);
    EXPECT_EQ(all->Font()->Size(), wdUndefined);
    // Grow moves each character one step on its own: 10 to 10.5, 12 to 14.
    all->Font()->Grow();
    EXPECT_EQ(range(0, 6)->Font()->Size(), 10.5F) << "each character grows on its own";
    EXPECT_EQ(range(6, 11)->Font()->Size(), 14.0F);
}

TEST_P(TwordModelContract, GrowStepsThroughWordsSizes) {
    write(u"salam");
    // The size list from 8 upward; each pass checks the size and then grows once, so the step
    // taken after 90 is never checked.
    const float steps[] = {8,  9,  10, 10.5F, 11, 12, 14, 16, 18, 20,
                           22, 24, 26, 28,    36, 48, 72, 80, 90};
    GetParam()->setFontSize(*word, 0, 5, 8);
    auto font = range(0, 5)->Font();
    for (const float expected : steps) {
        EXPECT_EQ(font->Size(), expected);
        font->Grow();
    }
    // Above the list, Grow stops at 1638: from 1630 one step reaches 1638 and a second stays
    // there.
    GetParam()->setFontSize(*word, 0, 5, 1630);
    font->Grow();
    EXPECT_EQ(font->Size(), 1638.0F);
    font->Grow();
    EXPECT_EQ(font->Size(), 1638.0F) << "the largest size stays";
}

TEST_P(TwordModelContract, NewTextTakesTheFontAround) {
    write(u"salam ketab");
    range(0, 6)->Font()->setName(u"Tahoma");
    range(6, 11)->Font()->setName(u"Arial");
    range(6, 8)->setText(u"XY");
    EXPECT_EQ(range(6, 8)->Font()->Name(), u"Arial") << "a replacement takes the replaced font";
    // Position 6 is the boundary between Tahoma at 0..6 and Arial at 6..11; inserted there, the
    // new character takes the font of the one before it.
    range(6, 6)->setText(u"Q");
    EXPECT_EQ(range(6, 7)->Font()->Name(), u"Tahoma") << "an insertion takes the font before";
}

TEST_P(TwordModelContract, FontNamesCountFromOne) {
    auto names = word->FontNames();
    ASSERT_GE(names->Count(), 1);
    for (int i = 1; i <= names->Count(); ++i)
        EXPECT_FALSE(names->Item(i).empty());
    // Names count from 1 to Count, so 0 and Count + 1 are refused.
    expectRefused([&] { names->Item(0); });
    expectRefused([&] { names->Item(names->Count() + 1); });
}

TEST_P(TwordModelContract, AFontFileAddedForTheSessionIsListed) {
    // Takes FontNames anew on each call, so the second look sees fonts added since the first.
    auto listed = [&] {
        auto names = word->FontNames();
        for (int i = 1; i <= names->Count(); ++i) {
            if (names->Item(i) == testFontFamily) return true;
        }
        return false;
    };
    EXPECT_FALSE(listed());
    TtemporaryFolder folder;
    const auto file = folder.path() / "tolvir.ttf";
    writeTestFont(file);
    // Adding the font file must answer 1, after which the testFontFamily name is listed; the
    // temporary folder keeps the file to the end of the test.
    ASSERT_EQ(platformSystemServices().addFontResource(file), 1);
    EXPECT_TRUE(listed());
}

TEST_P(TwordModelContract, CursorAndStatusBarTakeWordsValues) {
    // Nothing is read back: the test passes as long as Word accepts the cursor values and the
    // status text.
    word->System()->setCursor(wdCursorWait);
    word->System()->setCursor(wdCursorNormal);
    word->setStatusBar(u"تبدیل کامل شد.");
}

std::shared_ptr<TWordDocument> hiddenDocument(TWordApplication& word) {
    // A new blank document with its window hidden (Visible false), every other argument omitted.
    return word.Documents()->Add(wordOmitted, wordOmitted, wordOmitted, false);
}

std::shared_ptr<TWordRange> wholeStory(TWordDocument& document) {
    // Same as storyText, for any document rather than the active one.
    auto whole = document.Range(0, 0);
    whole->Expand(wdStory);
    return whole;
}

TEST_P(TwordModelContract, AddedDocumentIsBlankAndClosesWithoutSaving) {
    write(u"salam");
    const std::u16string name = document()->FullName();
    const auto added = hiddenDocument(*word);
    const std::u16string addedName = added->FullName();
    EXPECT_EQ(addedName.find_first_of(u"/\\"), std::u16string::npos) << "never saved";
    EXPECT_NE(addedName, name);
    EXPECT_EQ(wholeStory(*added)->Text(), u"\r");
    // A range of the added document is kept across Close to show that its ranges are refused
    // afterwards.
    auto range = added->Range(0, 0);
    range->setText(u"ketab");

    // Closing without saving must make every later call on the added document and its ranges
    // refused, while the first document stays active with its text.
    added->Close(wdDoNotSaveChanges, wordOmitted, wordOmitted);
    expectRefused([&] { added->FullName(); });
    expectRefused([&] { range->Text(); });
    expectRefused([&] { added->Range(0, 0); });
    EXPECT_EQ(document()->FullName(), name);
    EXPECT_EQ(storyText(), u"salam\r");
}

TEST_P(TwordModelContract, FormattedTextCopiesTextAndFonts) {
    write(u"salam ketab\rdo");
    range(0, 6)->Font()->setName(u"Tahoma");
    range(6, 14)->Font()->setName(u"Arial");
    GetParam()->setFontSize(*word, 0, 6, 10);
    GetParam()->setFontSize(*word, 6, 14, 16);
    const auto added = hiddenDocument(*word);
    const auto target = wholeStory(*added);
    // The source's whole story, final mark included, goes over the new blank story's whole story.
    // As both reach their final marks no paragraph is added, so the target covers 0..15, the
    // fifteen units of "salam ketab\rdo\r".
    target->setFormattedText(wholeStory(*document())->FormattedText());

    EXPECT_EQ(wholeStory(*added)->Text(), u"salam ketab\rdo\r") << "no paragraph added";
    EXPECT_EQ(target->Start(), 0);
    EXPECT_EQ(target->End(), 15);
    EXPECT_EQ(added->Range(0, 6)->Font()->Name(), u"Tahoma");
    EXPECT_EQ(added->Range(0, 6)->Font()->Size(), 10.0F);
    EXPECT_EQ(added->Range(6, 14)->Font()->Name(), u"Arial");
    EXPECT_EQ(added->Range(6, 14)->Font()->Size(), 16.0F);
    EXPECT_EQ(storyText(), u"salam ketab\rdo\r") << "the source stays";

    // A part, into the middle of the same story.
    auto middle = range(6, 6);
    // Copying 0..6 of the same story to a caret at 6 inserts "salam " there and leaves middle over
    // the copy, 6..12, in Tahoma.
    middle->setFormattedText(range(0, 6)->FormattedText());
    EXPECT_EQ(storyText(), u"salam salam ketab\rdo\r");
    EXPECT_EQ(middle->Start(), 6);
    EXPECT_EQ(middle->End(), 12);
    EXPECT_EQ(middle->Font()->Name(), u"Tahoma");
    // Taken before Close; once its document is closed, writing it anywhere is refused.
    const auto closedText = wholeStory(*added)->FormattedText();
    added->Close(wdDoNotSaveChanges, wordOmitted, wordOmitted);
    expectRefused([&] { range(0, 0)->setFormattedText(closedText); });
}

TEST_P(TwordModelContract, VersionIsWordsNumber) {
    const std::u16string version = word->Version();
    // The version must have a point after at least one digit, as in "16.0", and every other
    // character must be a digit.
    const auto point = version.find(u'.');
    ASSERT_NE(point, std::u16string::npos) << "a major and a minor number";
    ASSERT_GT(point, 0u);
    for (std::size_t i = 0; i < version.size(); ++i) {
        if (i != point) {
            EXPECT_TRUE(version[i] >= u'0' && version[i] <= u'9');
        }
    }
}

// The tags of a bar's controls, in bar order.
std::vector<std::u16string> controlTags(TWordCommandBar& bar) {
    std::vector<std::u16string> tags;
    for (int i = 1; i <= bar.ControlCount(); ++i) {
        tags.push_back(bar.Control(i)->Tag());
    }
    return tags;
}

TEST_P(TwordModelContract, CommandBarsAddFindAndPlaceControls) {
    const auto bars = word->CommandBars();
    const auto text = bars->Item(u"Text");
    ASSERT_NE(text, nullptr) << "the context menu of ordinary text";
    EXPECT_TRUE(text->BuiltIn());
    // An unknown bar answers null rather than a refusal, while adding a second bar with a name
    // already taken is refused.
    EXPECT_EQ(bars->Item(u"no such bar in word"), nullptr);

    const std::u16string name = u"تلویرک contract";
    const auto bar = bars->Add(name, msoBarTop, true);
    EXPECT_EQ(bar->Name(), name);
    EXPECT_FALSE(bar->BuiltIn());
    expectRefused([&] { bars->Add(name, msoBarTop, true); });
    bar->setProtection(msoBarNoChangeDock);
    EXPECT_EQ(bars->Item(name)->Protection(), msoBarNoChangeDock);

    // b goes to the end, a before the control at 1, c to the end again, so the bar reads a, b, c;
    // 5 lies past the three controls and is refused.
    bar->AddControl(msoControlButton, 0, true)->setTag(u"b");
    bar->AddControl(msoControlButton, 1, true)->setTag(u"a");
    bar->AddControl(msoControlDropdown, 0, true)->setTag(u"c");
    EXPECT_EQ(controlTags(*bar), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    expectRefused([&] { bar->AddControl(msoControlButton, 5, true); });

    const auto found = bars->Item(name)->FindControl(u"b");
    ASSERT_NE(found, nullptr);
    found->setCaption(u"باشد");
    found->setStyle(msoButtonIconAndCaption);
    // A 2 by 1 face needs exactly two pixels; a 2 by 2 face with one pixel is refused.
    found->setPicture(2, 1, {0xFF000000u, 0xFFFFFFFFu});
    expectRefused([&] { found->setPicture(2, 2, {0xFF000000u}); });
    // b is now the second control, so the changes made through found show through Control(2).
    EXPECT_EQ(bar->Control(2)->Caption(), u"باشد");
    EXPECT_EQ(bar->Control(2)->Style(), msoButtonIconAndCaption);
    EXPECT_EQ(bar->FindControl(u"missing"), nullptr);

    // After Delete the bar holds a and c; calls on the deleted control are refused, and index 3
    // lies past the two left.
    found->Delete();
    EXPECT_EQ(controlTags(*bar), (std::vector<std::u16string>{u"a", u"c"}));
    expectRefused([&] { found->Caption(); });
    expectRefused([&] { bar->Control(3); });
}

TEST_P(TwordModelContract, DropDownListEntriesCountFromOne) {
    const auto bar = word->CommandBars()->Add(u"contract lists", msoBarTop, true);
    const auto list = bar->AddControl(msoControlDropdown, 0, true);
    EXPECT_EQ(list->Type(), msoControlDropdown);
    // "two" goes to the end of the empty list and "one" before entry 1, so List(1) is "one";
    // nothing is chosen yet, so ListIndex is 0 and Text is empty.
    list->AddItem(u"two", 0);
    list->AddItem(u"one", 1);
    EXPECT_EQ(list->ListCount(), 2);
    EXPECT_EQ(list->List(1), u"one");
    EXPECT_EQ(list->ListIndex(), 0);
    EXPECT_EQ(list->Text(), u"");
    list->setListIndex(2);
    EXPECT_EQ(list->Text(), u"two");
    // Only indexes 1 to ListCount are accepted, and a list refuses a button style.
    expectRefused([&] { list->setListIndex(3); });
    expectRefused([&] { list->setStyle(msoButtonCaption); });
    // Clear empties the list and drops the choice; a button refuses entries.
    list->Clear();
    EXPECT_EQ(list->ListCount(), 0);
    EXPECT_EQ(list->ListIndex(), 0);
    const auto button = bar->AddControl(msoControlButton, 0, true);
    expectRefused([&] { button->AddItem(u"one", 0); });
}

TEST_P(TwordModelContract, SelectionChangeReachesSubscribersWhileHeld) {
    write(u"salam ketab");
    int changes = 0;
    std::shared_ptr<TWordSelection> seen;
    // The handler counts calls and keeps the last selection it was given; a change may be reported
    // more than once, so only at least one call is required.
    auto subscription =
        word->subscribeWindowSelectionChange([&](const std::shared_ptr<TWordSelection>& selection) {
            ++changes;
            seen = selection;
        });
    selection()->SetRange(0, 5);
    ASSERT_GE(changes, 1);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->End(), 5);
    // Dropping the only holder of the subscription disconnects the handler, so the next change
    // must not reach it.
    subscription.reset();
    const int before = changes;
    selection()->SetRange(6, 11);
    EXPECT_EQ(changes, before);
}

} // namespace
} // namespace tolvirak::testing
