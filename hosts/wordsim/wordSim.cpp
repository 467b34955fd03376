#include "hosts/wordsim/wordSim.h"

#include "hosts/wordsim/documentExport.h"
#include "hosts/wordsim/wordUnits.h"
#include "platform/files/fileSystemU.h"
#include "platform/locale/codePageU.h"
#include "platform/system/systemServicesU.h"
#include "platform/text/textU.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace tolvirak {
namespace wordsim {

// What all objects of one stand-in Word share.
struct TsimCore {
    // The members called, each by its number in memberNames (a log of
    // millions of calls stays small); callLog spells them out when asked.
    std::vector<const char*> memberNames;
    // Keyed by the pointer, not by the text, so two distinct pointers that spell the same member
    // get two numbers and two entries in memberNames; callLog still spells both the same.
    std::unordered_map<const char*, std::uint16_t> memberNumbers;
    // One entry per call, in call order, each an index into memberNames.
    std::vector<std::uint16_t> calls;
    // Filled lazily by TwordSim::callLog, which converts only the calls past its current size.
    std::vector<std::string> callLog;
    // A count of N lets N more calls pass; after that every call throws, because the entry stays
    // at 0. For example, refuseCalls("Range.Text", 2) lets two calls pass (2, then 1, then 0) and
    // refuses the third and every later one.
    std::map<std::string, int> refusals; // member: calls still to succeed
    std::u16string statusBar;
    std::vector<std::u16string> statusBarHistory;
    // setCursor changes this only after its range check passes, and appends every accepted value
    // to cursorHistory, repeats included.
    int cursor = wdCursorNormal;
    std::vector<int> cursorHistory;
    // setFontNames replaces this list and addFontName appends to it without a duplicate check.
    std::vector<std::u16string> fontNames{u"Arial", u"Calibri", u"Courier New", u"Tahoma",
                                          u"Times New Roman"};
    // When false, Application.Selection yields null, Selection members and Range.Select refuse,
    // and pressed keys are dropped after the hook has seen them.
    bool windowOpen = true;
    // Called before the subscribers, and only when the selection really moved.
    std::function<void()> selectionChangeHandler;
    // Each weak pointer's owner is the subscription handed back to the subscriber, so dropping
    // that handle ends the subscription; expired entries are pruned at the next subscribe.
    std::vector<std::weak_ptr<const std::function<void(const std::shared_ptr<TWordSelection>&)>>>
        selectionSubscribers;
    TuserKeyboardLayouts keyboardLayouts;
    // A hook that returns false swallows the key before any document sees it.
    std::function<bool(const TkeyStroke&)> keyHook;
    std::vector<TwordSentMail> sentMails;
    ThtmlEncoding htmlEncoding = ThtmlEncoding::utf8WithByteOrderMark;
    // Used by both the HTML and the plain-text writers when a document is saved.
    int ansiCodePage = systemAnsiCodePage();
    // Not owned; listFontFamiliesOf sets it, and null stops the extra families being listed.
    TsystemServices* fontSource = nullptr;
    // Set by both TwordSim constructors and cleared by its destructor; Documents.Add refuses and
    // Document.Close skips the removal while it is null.
    TwordSim* word = nullptr; // null once the stand-in Word is gone
    // When set, Font.Grow raises no character past this size.
    std::optional<float> growthStall;
    // When true, Selection.Document returns null instead of the document.
    bool selectionWithoutDocument = false;

    // Word's own names, then the families that the session added.
    std::vector<std::u16string> listedFontNames() const {
        // A copy, so the session's families never end up in fontNames itself. Families already
        // listed are skipped, and so are repeats within fontFamilies, because the check runs
        // against the growing result; repeats inside fontNames are kept. For example, names
        // {Arial, Calibri} and families {Calibri, Verdana} give {Arial, Calibri, Verdana}.
        auto names = fontNames;
        if (fontSource == nullptr) return names;
        for (auto& family : fontSource->fontFamilies()) {
            if (std::find(names.begin(), names.end(), family) == names.end()) {
                names.push_back(std::move(family));
            }
        }
        return names;
    }

    void enter(const char* member) {
        // A pointer seen for the first time gets the next free number, which is the current size
        // of memberNames.
        const auto known =
            memberNumbers.try_emplace(member, static_cast<std::uint16_t>(memberNames.size()));
        if (known.second) memberNames.push_back(member);
        // The call is logged before the refusal check, so a refused call still shows in the call
        // log.
        calls.push_back(known.first->second);
        if (refusals.empty()) return;
        const auto refusal = refusals.find(member);
        if (refusal == refusals.end()) return;
        if (refusal->second > 0) {
            --refusal->second;
            return;
        }
        throw EwordCallRefused(member, "the call failed");
    }
};

namespace {

std::string number(int value) {
    return std::to_string(value);
}

// Marked noreturn so that callers may use it as the end of a branch.
[[noreturn]] void refuse(const char* member, const std::string& reason) {
    throw EwordCallRefused(member, reason);
}

// The numbers of the first and the last word unit that share a character with
// extent (for an empty extent, the unit at its start), as unitsOverlapping.
std::pair<int, int> unitNumbers(const TsimStory& story, const Textent& extent) {
    // The extent's end is exclusive, so the last character it covers sits at end - 1; for the
    // empty extent {3,3} both numbers are those of the unit at 3.
    const int first = story.unitNumberAt(extent.start);
    const int last = extent.end > extent.start ? story.unitNumberAt(extent.end - 1) : first;
    return {first, last};
}

// Widens extent in place and returns how many characters were added on both sides together. For
// example, {5,7} inside the word {4,9} becomes {4,9} and returns (5 - 4) + (9 - 7) = 3; any other
// unit is refused before the extent changes.
int expandExtent(const TsimStory& story, Textent& extent, int unit, const char* member) {
    const Textent before = extent;
    if (unit == wdWord) {
        const auto [first, last] = unitNumbers(story, extent);
        extent = {story.unit(first).start, story.unit(last).end};
    } else if (unit == wdStory) {
        extent = {0, story.length()};
    } else {
        refuse(member, "unit " + number(unit) + " is not supported");
    }
    return (before.start - extent.start) + (extent.end - before.end);
}

} // namespace

// Reads and writes the characters of the extent it shares with the range that made it, so the font
// sees that range's later moves.
class TsimFont : public TWordFont {
public:
    TsimFont(std::shared_ptr<TwordSimDocument> document, int story, std::shared_ptr<Textent> extent)
        : document(std::move(document)), story(story), extent(std::move(extent)) {}

    std::u16string Name() override {
        document->enter("Font.Name");
        // An empty string stands for mixed names.
        return common(&TcharacterFormat::fontName, std::u16string());
    }

    void setName(const std::u16string& name) override {
        document->enter("Font.setName");
        if (name.empty()) refuse("Font.setName", "a font name cannot be empty");
        document->story(story).setFontName(extent->start, extent->end, name);
    }

    float Size() override {
        document->enter("Font.Size");
        // wdUndefined stands for mixed sizes.
        return common(&TcharacterFormat::size, wdUndefined);
    }

    void Grow() override {
        document->enter("Font.Grow");
        auto& text = document->story(story);
        const auto stall = document->core->growthStall;
        // Without a stall the whole range grows in one step through the story.
        if (!stall) return text.growSizes(extent->start, extent->end);
        // With a stall, characters already at or above the stall are left alone, and the others
        // step up but stop at the stall. For example, with a stall of 13 and a character at 12
        // whose next larger size would be 14, the character gets 13.
        for (int i = extent->start; i < extent->end; ++i) {
            const float size = text.format(i).size;
            if (size < *stall) text.setSize(i, i + 1, std::min(nextLargerFontSize(size), *stall));
        }
    }

private:
    // The value that all the range's characters share, or mixed.
    template <typename Tvalue>
    Tvalue common(Tvalue TcharacterFormat::*field, const Tvalue& mixed) const {
        // formats never returns an empty list, so front() always has a value to compare with.
        const auto all = formats();
        for (const TcharacterFormat& format : all) {
            if (format.*field != all.front().*field) return mixed;
        }
        return all.front().*field;
    }

    // The formats of the range's characters; for an empty range, the format
    // that typing there would take.
    std::vector<TcharacterFormat> formats() const {
        const TsimStory& text = document->story(story);
        std::vector<TcharacterFormat> result;
        // An empty range inside the text takes the format for insertion there; one at the text's
        // end takes the last character's format.
        if (extent->start == extent->end) {
            result.push_back(extent->start < text.length() ? text.formatForInsertion(extent->start)
                                                           : text.format(text.length() - 1));
        }
        for (int i = extent->start; i < extent->end; ++i)
            result.push_back(text.format(i));
        return result;
    }

    std::shared_ptr<TwordSimDocument> document;
    int story;
    std::shared_ptr<Textent> extent;
};

// A range over one story of a document. Its extent comes from the story's trackedExtent and is
// shared with the Font and Words views made from it, so all of them see the bounds left by
// setStart, setEnd, setText and Expand.
class TsimRange : public TWordRange {
public:
    TsimRange(std::shared_ptr<TwordSimDocument> document, int story, int start, int end)
        : document(std::move(document)), story(story),
          extent(this->document->story(story).trackedExtent(start, end)) {}

    std::u16string Text() override {
        document->enter("Range.Text");
        return document->story(story).text(extent->start, extent->end);
    }

    void setText(const std::u16string& text) override {
        document->enter("Range.setText");
        // replace writes the bounds of the written text into the extent it is given, so afterwards
        // the range covers the new text.
        document->story(story).replace(extent->start, extent->end, text, extent.get());
    }

    int Start() override {
        document->enter("Range.Start");
        return extent->start;
    }

    void setStart(int position) override {
        document->enter("Range.setStart");
        document->checkPosition(story, position, "Range.setStart");
        // A start past the end drags the end along: {2,5} with setStart(7) becomes {7,7}.
        extent->start = position;
        extent->end = std::max(extent->end, position);
    }

    int End() override {
        document->enter("Range.End");
        return extent->end;
    }

    void setEnd(int position) override {
        document->enter("Range.setEnd");
        document->checkPosition(story, position, "Range.setEnd");
        extent->end = position;
        // An end before the start pulls the start back: {2,5} with setEnd(1) becomes {1,1}.
        extent->start = std::min(extent->start, position);
    }

    int Expand(int unit) override {
        document->enter("Range.Expand");
        return expandExtent(document->story(story), *extent, unit, "Range.Expand");
    }

    void Select() override {
        document->enter("Range.Select");
        if (!document->core->windowOpen) refuse("Range.Select", "no document window is open");
        // Selecting the span that is already selected moves nothing, so no notification fires.
        const auto before = document->selectionState();
        document->placeSelection(story, extent->start, extent->end);
        document->notifyIfSelectionMoved(before);
    }

    std::shared_ptr<TWordWords> Words() override;

    std::shared_ptr<TWordFont> Font() override {
        document->enter("Range.Font");
        return std::make_shared<TsimFont>(document, story, extent);
    }

    std::shared_ptr<TWordRange> FormattedText() override {
        document->enter("Range.FormattedText");
        // A new range with its own extent over the same span, so moving one leaves the other in
        // place.
        return std::make_shared<TsimRange>(document, story, extent->start, extent->end);
    }

    void setFormattedText(const std::shared_ptr<TWordRange>& text) override {
        const char* member = "Range.setFormattedText";
        document->enter(member);
        const auto* source = dynamic_cast<const TsimRange*>(text.get());
        // The source may come from any document of this same Word, but not from another TwordSim
        // or from another implementation of TWordRange.
        if (source == nullptr || source->document->core != document->core) {
            refuse(member, "the text is no range of this Word");
        }
        if (source->document->closed) refuse(member, "the text's document has been closed");
        document->story(story).replaceFormatted(
            extent->start, extent->end, source->document->story(source->story),
            source->extent->start, source->extent->end, extent.get());
    }

private:
    std::shared_ptr<TwordSimDocument> document;
    int story;
    std::shared_ptr<Textent> extent;
};

// Counts and hands out word units over the extent it shares with its range, computed anew at each
// call.
class TsimWords : public TWordWords {
public:
    TsimWords(std::shared_ptr<TwordSimDocument> document, int story,
              std::shared_ptr<Textent> extent)
        : document(std::move(document)), story(story), extent(std::move(extent)) {}

    int Count() override {
        document->enter("Words.Count");
        const auto [first, last] = unitNumbers(document->story(story), *extent);
        // Never less than 1: even an empty range touches the unit at its start.
        return last - first + 1;
    }

    std::shared_ptr<TWordRange> Item(int index) override {
        document->enter("Words.Item");
        const TsimStory& text = document->story(story);
        const auto [first, last] = unitNumbers(text, *extent);
        const int count = last - first + 1;
        if (index < 1 || index > count) {
            refuse("Words.Item", "there is no word " + number(index) + " (the range holds " +
                                     number(count) + ")");
        }
        // The index is 1-based within the range: with first unit 4, index 2 is unit 5.
        const Tunit unit = text.unit(first + index - 1);
        // The returned range gets its own extent, independent of the collection's.
        return std::make_shared<TsimRange>(document, story, unit.start, unit.end);
    }

private:
    std::shared_ptr<TwordSimDocument> document;
    int story;
    std::shared_ptr<Textent> extent;
};

std::shared_ptr<TWordWords> TsimRange::Words() {
    document->enter("Range.Words");
    // Shares the range's extent, so the collection follows later moves of the range.
    return std::make_shared<TsimWords>(document, story, extent);
}

// The document owns this object through selectionObject and is reached here only through a weak
// pointer. Every member goes through the private enter, which checks that the document still
// lives, logs the call, and refuses a closed document or a closed window.
class TsimSelection : public TWordSelection {
public:
    explicit TsimSelection(std::weak_ptr<TwordSimDocument> document)
        : weakDocument(std::move(document)) {}

    void setText(const std::u16string& text) override {
        auto& document = enter("Selection.setText");
        const auto before = document.selectionState();
        Textent written;
        // The written text becomes the new selection, and notification depends on whether that
        // differs from the old one.
        document.story(before.story).replace(before.start, before.end, text, &written);
        document.placeSelection(before.story, written.start, written.end);
        document.notifyIfSelectionMoved(before);
    }

    int Start() override { return enter("Selection.Start").selection->start; }

    void setStart(int position) override {
        auto& document = enter("Selection.setStart");
        const auto before = document.selectionState();
        document.checkPosition(before.story, position, "Selection.setStart");
        // Moves as Range.setStart does: a start past the end drags the end along.
        document.placeSelection(before.story, position, std::max(before.end, position));
        document.notifyIfSelectionMoved(before);
    }

    int End() override { return enter("Selection.End").selection->end; }

    void setEnd(int position) override {
        auto& document = enter("Selection.setEnd");
        const auto before = document.selectionState();
        document.checkPosition(before.story, position, "Selection.setEnd");
        // Moves as Range.setEnd does: an end before the start pulls the start back.
        document.placeSelection(before.story, std::min(before.start, position), position);
        document.notifyIfSelectionMoved(before);
    }

    std::shared_ptr<TWordRange> Range() override {
        auto& document = enter("Selection.Range");
        // A new range with its own extent; it keeps the span as it was when made and does not
        // follow later selection moves.
        return std::make_shared<TsimRange>(document.shared_from_this(), document.selectedStory,
                                           document.selection->start, document.selection->end);
    }

    std::shared_ptr<TWordDocument> Document() override {
        auto& document = enter("Selection.Document");
        if (document.core->selectionWithoutDocument) return nullptr;
        return document.shared_from_this();
    }

    int StoryType() override {
        auto& document = enter("Selection.StoryType");
        return document.storyTypes[document.selectedStory];
    }

    void SetRange(int start, int end) override {
        auto& document = enter("Selection.SetRange");
        const auto before = document.selectionState();
        document.checkPosition(before.story, start, "Selection.SetRange");
        document.checkPosition(before.story, end, "Selection.SetRange");
        // Both positions are checked before anything moves, and reversed bounds are swapped: (8,
        // 3) selects {3,8}.
        document.placeSelection(before.story, std::min(start, end), std::max(start, end));
        document.notifyIfSelectionMoved(before);
    }

    void Collapse(int direction) override {
        auto& document = enter("Selection.Collapse");
        const auto before = document.selectionState();
        if (direction == wdCollapseStart) {
            document.placeSelection(before.story, before.start, before.start);
        } else if (direction == wdCollapseEnd) {
            document.placeSelection(before.story, before.end, before.end);
        } else {
            // An invalid direction is refused before any move or notification.
            refuse("Selection.Collapse", "direction " + number(direction) + " is not valid");
        }
        document.notifyIfSelectionMoved(before);
    }

    int Expand(int unit) override {
        auto& document = enter("Selection.Expand");
        const auto before = document.selectionState();
        // Works on a copy, so the move still goes through placeSelection and notification.
        Textent extent{before.start, before.end};
        const int added =
            expandExtent(document.story(before.story), extent, unit, "Selection.Expand");
        document.placeSelection(before.story, extent.start, extent.end);
        document.notifyIfSelectionMoved(before);
        return added;
    }

    // The four direction commands change the formatting of the selected span in the selected story
    // and never move the selection, so they notify no one.
    void RtlRun() override { setRun("Selection.RtlRun", true); }
    void LtrRun() override { setRun("Selection.LtrRun", false); }
    void RtlPara() override { setParagraphs("Selection.RtlPara", true); }
    void LtrPara() override { setParagraphs("Selection.LtrPara", false); }

private:
    // The document, once the call is known to be allowed. The document owns
    // this object, so a closed and released document refuses every call.
    TwordSimDocument& enter(const char* member) {
        // A released document throws here before core logging, so such a call is missing from the
        // call log.
        const auto document = weakDocument.lock();
        if (!document) {
            throw EwordCallRefused(member, "the document has been closed");
        }
        document->enter(member);
        if (!document->core->windowOpen) refuse(member, "no document window is open");
        return *document;
    }

    void setRun(const char* member, bool rightToLeft) {
        auto& document = enter(member);
        document.story(document.selectedStory)
            .setRightToLeft(document.selection->start, document.selection->end, rightToLeft);
    }

    void setParagraphs(const char* member, bool rightToLeft) {
        auto& document = enter(member);
        document.story(document.selectedStory)
            .setParagraphsRightToLeft(document.selection->start, document.selection->end,
                                      rightToLeft);
    }

    std::weak_ptr<TwordSimDocument> weakDocument;
};

namespace {

class TsimSystem : public TWordSystem {
public:
    explicit TsimSystem(std::shared_ptr<TsimCore> core) : core(std::move(core)) {}

    void setCursor(int cursor) override {
        core->enter("System.setCursor");
        // The check is inclusive at both ends; a refused value leaves the cursor and its history
        // unchanged.
        if (cursor < wdCursorWait || cursor > wdCursorNorthwestArrow) {
            refuse("System.setCursor", "cursor " + number(cursor) + " is not valid");
        }
        core->cursor = cursor;
        core->cursorHistory.push_back(cursor);
    }

private:
    std::shared_ptr<TsimCore> core;
};

class TsimFontNames : public TWordFontNames {
public:
    explicit TsimFontNames(std::shared_ptr<TsimCore> core) : core(std::move(core)) {}

    int Count() override {
        core->enter("FontNames.Count");
        // The list is built anew at each call, so later changes to the names or to the font source
        // show at once.
        return static_cast<int>(core->listedFontNames().size());
    }

    std::u16string Item(int index) override {
        core->enter("FontNames.Item");
        const auto names = core->listedFontNames();
        // The index is 1-based.
        if (index < 1 || index > static_cast<int>(names.size())) {
            refuse("FontNames.Item", "there is no font name " + number(index));
        }
        return names[index - 1];
    }

private:
    std::shared_ptr<TsimCore> core;
};

} // namespace

// Adds only blank documents. It refuses once Word has quit, for any template, and for any other
// document type.
class TsimDocuments : public TWordDocuments {
public:
    explicit TsimDocuments(std::shared_ptr<TsimCore> core) : core(std::move(core)) {}

    std::shared_ptr<TWordDocument> Add(const std::optional<std::u16string>& Template,
                                       const std::optional<bool>& NewTemplate,
                                       const std::optional<int>& DocumentType,
                                       const std::optional<bool>& Visible) override {
        const char* member = "Documents.Add";
        core->enter(member);
        if (core->word == nullptr) refuse(member, "Word has quit");
        if (Template || NewTemplate.value_or(false)) {
            refuse(member, "the stand-in makes no documents from templates");
        }
        if (DocumentType.value_or(wdNewBlankDocument) != wdNewBlankDocument) {
            // Dereferencing is fine here: value_or differs from the blank type only when a value
            // is present.
            refuse(member, "document type " + number(*DocumentType) + " is not supported");
        }
        // The new document gets the next DocumentN name, empty text and wdFormatDocument, and
        // becomes active if Visible is true or omitted; shared_from_this recovers the owner held
        // in the documents list.
        return core->word->addDocument({}, std::nullopt, wdFormatDocument, Visible.value_or(true))
            .shared_from_this();
    }

private:
    std::shared_ptr<TsimCore> core;
};

} // namespace wordsim

using wordsim::refuse;
using wordsim::TcharacterFormat;
using wordsim::Textent;
using wordsim::TkeyStroke;

// ---- TwordSimDocument ----

TwordSimDocument::TwordSimDocument(std::shared_ptr<wordsim::TsimCore> core, std::u16string fullName,
                                   int saveFormat, std::u16string_view text,
                                   const TcharacterFormat& format)
    : core(std::move(core)), documentFullName(std::move(fullName)), saveFormat(saveFormat),
      defaultFormat(format) {
    // Story 0 always exists and holds the document's main text.
    stories.emplace_back(text, format);
    // The selection starts collapsed at the very beginning of story 0.
    selection = stories[0].trackedExtent(0, 0);
}

// Logs first, so a call refused for a closed document is still in the call log.
void TwordSimDocument::enter(const char* member) const {
    core->enter(member);
    if (closed) refuse(member, "the document has been closed");
}

wordsim::TsimStory& TwordSimDocument::story(int index) {
    // at throws std::out_of_range for a bad index, so callers that need a refusal check first with
    // checkStory.
    return stories.at(index);
}

const wordsim::TsimStory& TwordSimDocument::story(int index) const {
    return stories.at(index);
}

void TwordSimDocument::checkStory(int index, const char* member) const {
    if (index < 0 || index >= storyCount()) {
        refuse(member, "there is no story " + wordsim::number(index));
    }
}

void TwordSimDocument::checkPosition(int storyIndex, int position, const char* member) const {
    const int length = story(storyIndex).length();
    // The end of the story is itself a valid position: for a length of 10, positions 0 to 10 pass
    // and 11 is refused.
    if (position < 0 || position > length) {
        refuse(member, "position " + wordsim::number(position) + " lies outside the story (0 to " +
                           wordsim::number(length) + ")");
    }
}

TwordSimDocument::TselectionState TwordSimDocument::selectionState() const {
    return {selectedStory, selection->start, selection->end};
}

void TwordSimDocument::placeSelection(int storyIndex, int start, int end) {
    // Moving into another story makes a fresh tracked extent there and drops the old one.
    if (storyIndex != selectedStory) {
        selectedStory = storyIndex;
        selection = stories[storyIndex].trackedExtent(start, end);
    }
    const int finalMark = stories[storyIndex].length() - 1;
    // Only a collapsed selection is pulled back onto the last character. For a length of 10, a
    // caret at 10 becomes 9, while the span {5,10} is kept as it is.
    if (start == end && start > finalMark) start = end = finalMark;
    *selection = {start, end};
}

void TwordSimDocument::notifyIfSelectionMoved(const TselectionState& before) {
    // Story, start and end are all compared, so moving to the same offsets in another story still
    // counts as a move.
    if (selectionState() == before) return;
    if (core->selectionChangeHandler) {
        core->selectionChangeHandler();
    }
    // On a copy: a handler may drop its own subscription or subscribe anew.
    std::vector<std::shared_ptr<const std::function<void(const std::shared_ptr<TWordSelection>&)>>>
        live;
    for (const auto& subscriber : core->selectionSubscribers) {
        if (auto held = subscriber.lock()) live.push_back(std::move(held));
    }
    // Holds the selection object for the duration of the calls, even if a handler closes the
    // document.
    const auto keep = selectionObject;
    for (const auto& handler : live) {
        (*handler)(keep);
    }
}

std::u16string TwordSimDocument::FullName() {
    enter("Document.FullName");
    return documentFullName;
}

int TwordSimDocument::SaveFormat() {
    enter("Document.SaveFormat");
    return saveFormat;
}

// Always a range over story 0; reversed bounds are swapped.
std::shared_ptr<TWordRange> TwordSimDocument::Range(int start, int end) {
    enter("Document.Range");
    checkPosition(0, start, "Document.Range");
    checkPosition(0, end, "Document.Range");
    return std::make_shared<wordsim::TsimRange>(shared_from_this(), 0, std::min(start, end),
                                                std::max(start, end));
}

void TwordSimDocument::SaveAs(
    const std::optional<std::u16string>& FileName, const std::optional<int>& FileFormat,
    const std::optional<bool>& LockComments, const std::optional<std::u16string>& Password,
    const std::optional<bool>& AddToRecentFiles, const std::optional<std::u16string>& WritePassword,
    const std::optional<bool>& ReadOnlyRecommended, const std::optional<bool>& EmbedTrueTypeFonts,
    const std::optional<bool>& SaveNativePictureFormat, const std::optional<bool>& SaveFormsData,
    const std::optional<bool>& SaveAsAOCELetter) {
    const char* member = "Document.SaveAs";
    enter(member);
    // Every call is recorded with all its arguments, including calls refused below.
    saveAsRecord.push_back({FileName, FileFormat, LockComments, Password, AddToRecentFiles,
                            WritePassword, ReadOnlyRecommended, EmbedTrueTypeFonts,
                            SaveNativePictureFormat, SaveFormsData, SaveAsAOCELetter});

    const std::u16string name = FileName.value_or(documentFullName);
    std::filesystem::path path(name);
    // An empty name or a path ending in a separator has no file name.
    if (name.empty() || !path.has_filename()) {
        refuse(member, "\"" + encodeUtf8(name) + "\" is no file name");
    }
    // A never-saved document has a bare default name such as Document3, which has no parent path,
    // so it needs an explicit FileName; an explicit bare name is made absolute in writeFile.
    if (!FileName && !path.has_parent_path()) {
        refuse(member, "the document has never been saved, so a file name is needed");
    }
    writeFile(member, path, FileFormat.value_or(saveFormat));
}

void TwordSimDocument::writeFile(const char* member, std::filesystem::path path, int format) {
    // An unknown format is refused before any bytes are built.
    if (!wordsim::isKnownSaveFormat(format)) {
        refuse(member, "file format " + wordsim::number(format) + " is not valid");
    }

    // A relative path is resolved against the current directory, and that absolute path becomes
    // the document's new full name.
    path = std::filesystem::absolute(path);
    std::string bytes;
    try {
        // Only story 0 is written; the HTML writer is given the file's stem.
        bytes = wordsim::isHtmlSaveFormat(format)
                    ? wordsim::htmlFile(stories[0], path.stem().u16string(), core->htmlEncoding,
                                        core->ansiCodePage)
                    : wordsim::plainTextFile(stories[0].text(), format, core->ansiCodePage);
    } catch (const EcodePageError& error) {
        // Text that the code page cannot encode becomes a refusal, leaving the name and format
        // unchanged.
        refuse(member, error.what());
    }
    try {
        saveFileSafely(platformFileSystem(), path, bytes);
    } catch (const EfileError& error) {
        // A failed write becomes a refusal as well, again leaving the name and format unchanged.
        refuse(member, error.what());
    }
    // The name and format change only after a successful write.
    documentFullName = path.u16string();
    saveFormat = format;
}

void TwordSimDocument::SendMail() {
    enter("Document.SendMail");
    // Records the full name and the text of story 0 as they are at the call.
    core->sentMails.push_back({documentFullName, stories[0].text()});
}

void TwordSimDocument::Close(const std::optional<int>& SaveChanges,
                             const std::optional<int>& OriginalFormat,
                             const std::optional<bool>& RouteDocument) {
    const char* member = "Document.Close";
    enter(member);
    if (RouteDocument.value_or(false)) refuse(member, "the stand-in routes no documents");
    // With SaveChanges omitted the default is to prompt, which is refused, so Close with no
    // arguments never closes.
    switch (SaveChanges.value_or(wdPromptToSaveChanges)) {
    case wdDoNotSaveChanges: break;
    case wdSaveChanges: {
        const std::filesystem::path path(documentFullName);
        if (!path.has_parent_path()) {
            refuse(member, "the document has never been saved, so a file name is needed");
        }
        // OriginalFormat, when given, picks the format written on close.
        writeFile(member, path, OriginalFormat.value_or(saveFormat));
        break;
    }
    case wdPromptToSaveChanges: refuse(member, "nobody answers the question whether to save");
    // Dereferencing is fine: this case is reached only with a value present, since the default is
    // handled by the prompt case.
    default: refuse(member, "save option " + wordsim::number(*SaveChanges) + " is not valid");
    }
    // Set only after every refusal point has passed, so a refused Close leaves the document open;
    // from here on the document's views refuse.
    closed = true;
    // Once Word has quit there is no list to remove the document from.
    if (core->word != nullptr) core->word->removeDocument(*this);
}

// Not logged and not refused when closed; a bad story index throws a refusal.
std::u16string TwordSimDocument::text(int storyIndex) const {
    checkStory(storyIndex, "text");
    return story(storyIndex).text();
}

int TwordSimDocument::addStory(std::u16string_view text, int storyType) {
    // New stories take the format the document was built with, and the returned value is the new
    // story's index.
    stories.emplace_back(text, defaultFormat);
    storyTypes.push_back(storyType);
    return storyCount() - 1;
}

// Models a selection made by the user; unlike the Selection members it may move into another
// story.
void TwordSimDocument::selectInStory(int storyIndex, int start, int end) {
    const char* member = "selection by the user";
    checkStory(storyIndex, member);
    checkPosition(storyIndex, start, member);
    checkPosition(storyIndex, end, member);
    const auto before = selectionState();
    // Reversed bounds are swapped before placing, and notification follows only a real move.
    placeSelection(storyIndex, std::min(start, end), std::max(start, end));
    notifyIfSelectionMoved(before);
}

// Checks the story, both positions, and that start does not lie behind end.
void TwordSimDocument::checkStretch(int storyIndex, int start, int end, const char* member) const {
    checkStory(storyIndex, member);
    checkPosition(storyIndex, start, member);
    checkPosition(storyIndex, end, member);
    if (start > end) {
        refuse(member,
               "start " + wordsim::number(start) + " lies behind end " + wordsim::number(end));
    }
}

void TwordSimDocument::setFont(int start, int end, const std::u16string& name, float size,
                               int storyIndex) {
    checkStretch(storyIndex, start, end, "setFont");
    story(storyIndex).setFontName(start, end, name);
    story(storyIndex).setSize(start, end, size);
}

void TwordSimDocument::setSize(int start, int end, float size, int storyIndex) {
    checkStretch(storyIndex, start, end, "setSize");
    story(storyIndex).setSize(start, end, size);
}

void TwordSimDocument::setRightToLeftRun(int start, int end, bool rightToLeft, int storyIndex) {
    checkStretch(storyIndex, start, end, "setRightToLeftRun");
    story(storyIndex).setRightToLeft(start, end, rightToLeft);
}

void TwordSimDocument::setParagraphRightToLeft(int position, bool rightToLeft, int storyIndex) {
    // A zero-width stretch at the position; the story picks the paragraph from it.
    checkStretch(storyIndex, position, position, "setParagraphRightToLeft");
    story(storyIndex).setParagraphsRightToLeft(position, position, rightToLeft);
}

TcharacterFormat TwordSimDocument::characterFormat(int position, int storyIndex) const {
    // position + 1 must not pass the length, so valid positions run from 0 to length - 1.
    checkStretch(storyIndex, position, position + 1, "characterFormat");
    return story(storyIndex).format(position);
}

// One character per text character, R for right-to-left and a dot otherwise: "ab" with only b
// right-to-left gives ".R".
std::u16string TwordSimDocument::rightToLeftRuns(int storyIndex) const {
    checkStory(storyIndex, "rightToLeftRuns");
    const auto& text = story(storyIndex);
    std::u16string runs;
    for (int i = 0; i < text.length(); ++i)
        runs += text.format(i).rightToLeft ? u'R' : u'.';
    return runs;
}

bool TwordSimDocument::paragraphIsRightToLeft(int position, int storyIndex) const {
    checkStretch(storyIndex, position, position, "paragraphIsRightToLeft");
    return story(storyIndex).paragraphRightToLeft(position);
}

// Replaces the selection and leaves a caret after the written text. Unlike Selection.setText it
// notifies no one.
void TwordSimDocument::typeText(const std::u16string& text) {
    auto& current = story(selectedStory);
    Textent written;
    current.replace(selection->start, selection->end, text, &written);
    placeSelection(selectedStory, written.end, written.end);
}

void TwordSimDocument::deleteBeside(bool before) {
    auto& current = story(selectedStory);
    const std::u16string& text = current.text();
    int start = selection->start;
    int end = selection->end;
    // A span is deleted whole; only a caret deletes one character beside it.
    if (start == end) {
        // A surrogate pair goes as one character.
        auto isPair = [&](int first) {
            // Checks for a high surrogate at first, followed by a low surrogate that still lies
            // inside the story.
            return first >= 0 && first + 1 < current.length() && text[first] >= 0xD800 &&
                   text[first] <= 0xDBFF && text[first + 1] >= 0xDC00 && text[first + 1] <= 0xDFFF;
        };
        if (before) {
            if (start == 0) return;
            // With text a, high, low, b and the caret at 3, isPair(1) holds, so start becomes 1
            // and the whole pair goes.
            start -= isPair(start - 2) ? 2 : 1;
        } else {
            // Delete never removes the story's last character: a caret on it, or past it, does
            // nothing.
            if (end >= current.length() - 1) return;
            end += isPair(end) ? 2 : 1;
        }
    }
    Textent written;
    current.replace(start, end, u"", &written);
    placeSelection(selectedStory, written.start, written.start);
}

void TwordSimDocument::pressKey(const TkeyStroke& key) {
    // Ctrl or Alt turns a key into a command; most commands type nothing.
    const bool command = key.ctrl || key.alt;
    switch (key.virtualKey) {
    case wordsim::vkBack:
        if (!command) deleteBeside(true);
        return;
    case wordsim::vkDelete:
        if (!command) deleteBeside(false);
        return;
    case wordsim::vkReturn:
        if (key.alt) return;
        // Ctrl+Enter types \f, Shift+Enter types \v and plain Enter types \r; Ctrl wins over
        // Shift, and Alt+Enter types nothing.
        typeText(key.ctrl ? u"\f" : key.shift ? u"\v" : u"\r");
        return;
    case wordsim::vkTab:
        if (!command && !key.shift) typeText(u"\t");
        return;
    case wordsim::vkSpace:
        if (!command) typeText(u" ");
        return;
    case wordsim::vkLeft:
    case wordsim::vkRight: {
        // A span collapses to its start for Left and to its end for Right; a caret moves one code
        // unit and stays within 0 to length - 1. A caret at 9 in a story of length 10 stays at 9
        // on Right, so no notification fires.
        if (command || key.shift) return;
        const auto before = selectionState();
        const bool left = key.virtualKey == wordsim::vkLeft;
        int position = left ? before.start : before.end;
        if (before.start == before.end) {
            position += left ? -1 : 1;
            position = std::clamp(position, 0, story(selectedStory).length() - 1);
        }
        placeSelection(selectedStory, position, position);
        notifyIfSelectionMoved(before);
        return;
    }
    default: break;
    }
    // Keys not handled above are typed as the active layout's text for that key and Shift state,
    // unless Ctrl or Alt is held or the text is empty.
    if (command) return;
    const std::u16string text = core->keyboardLayouts.active().textOf(key.virtualKey, key.shift);
    if (!text.empty()) typeText(text);
}

// ---- TwordSim ----

TwordSim::TwordSim() : core(std::make_shared<wordsim::TsimCore>()) {
    core->word = this;
    // The callback holds its own copy of the core, so command bar calls are logged and refused
    // like any other member.
    bars.setEnter([core = core](const char* member) { core->enter(member); });
}

TwordSim::TwordSim(const wordsim::TkeptCommandBars& kept)
    : core(std::make_shared<wordsim::TsimCore>()), bars(kept) {
    core->word = this;
    bars.setEnter([core = core](const char* member) { core->enter(member); });
}

TwordSim::~TwordSim() {
    // Views made from this Word may outlive it and keep the core alive; this tells them that Word
    // has quit.
    core->word = nullptr;
}

std::shared_ptr<TWordSelection> TwordSim::Selection() {
    core->enter("Application.Selection");
    // A closed window or the lack of an active document yields null here, not a refusal.
    if (!core->windowOpen || activeIndex < 0) return nullptr;
    return documents[activeIndex]->selectionObject;
}

std::shared_ptr<TWordDocument> TwordSim::ActiveDocument() {
    core->enter("Application.ActiveDocument");
    // Unlike Selection, this refuses when no document is active.
    if (activeIndex < 0) refuse("Application.ActiveDocument", "no document is open");
    return documents[activeIndex];
}

std::shared_ptr<TWordDocuments> TwordSim::Documents() {
    core->enter("Application.Documents");
    // Each call makes a fresh collection over the same core.
    return std::make_shared<wordsim::TsimDocuments>(core);
}

std::shared_ptr<TWordSystem> TwordSim::System() {
    core->enter("Application.System");
    return std::make_shared<wordsim::TsimSystem>(core);
}

std::shared_ptr<TWordFontNames> TwordSim::FontNames() {
    core->enter("Application.FontNames");
    return std::make_shared<wordsim::TsimFontNames>(core);
}

void TwordSim::setStatusBar(const std::u16string& text) {
    core->enter("Application.setStatusBar");
    core->statusBar = text;
    core->statusBarHistory.push_back(text);
}

std::u16string TwordSim::Version() {
    core->enter("Application.Version");
    return version;
}

std::shared_ptr<TWordCommandBars> TwordSim::CommandBars() {
    core->enter("Application.CommandBars");
    return bars.commandBars();
}

TWordSubscription TwordSim::subscribeWindowSelectionChange(
    std::function<void(const std::shared_ptr<TWordSelection>& selection)> handler) {
    // The subscribe call itself is logged and may be refused before anything is stored.
    core->enter("Application.subscribeWindowSelectionChange");
    auto held = std::make_shared<const std::function<void(const std::shared_ptr<TWordSelection>&)>>(
        std::move(handler));
    // Pruning happens only here, so the list grows by at most the dead entries left since the last
    // subscribe.
    std::erase_if(core->selectionSubscribers, [](const auto& weak) { return weak.expired(); });
    core->selectionSubscribers.push_back(held);
    // The subscriber must keep this handle; once all its copies are gone, the handler stops being
    // called.
    return held;
}

void TwordSim::setVersion(std::u16string value) {
    // Not logged; later Version calls return the new value.
    version = std::move(value);
}

bool TwordSim::userClicksControl(std::u16string_view barName, std::u16string_view tag) {
    return bars.userClicks(barName, tag);
}

bool TwordSim::userChoosesEntry(std::u16string_view barName, std::u16string_view tag,
                                int listIndex) {
    return bars.userChooses(barName, tag, listIndex);
}

TwordSimDocument& TwordSim::newDocument(std::u16string_view text,
                                        const std::optional<std::u16string>& fullName,
                                        int saveFormat) {
    return addDocument(text, fullName, saveFormat, true);
}

TwordSimDocument& TwordSim::addDocument(std::u16string_view text,
                                        const std::optional<std::u16string>& fullName,
                                        int saveFormat, bool visible) {
    // The counter counts every document made, named or not, and never goes down: after one named
    // document, the next unnamed one is Document2.
    ++documentsCreated;
    auto name =
        fullName.value_or(u"Document" + decodeUtf8(std::to_string(documentsCreated)).value());
    auto document = std::make_shared<TwordSimDocument>(core, std::move(name), saveFormat, text,
                                                       newDocumentFormat);
    // The selection holds only a weak pointer back, since a shared one would keep the document and
    // its selection owning each other.
    document->selectionObject = std::make_shared<wordsim::TsimSelection>(document);
    document->visible = visible;
    documents.push_back(std::move(document));
    // An invisible document joins the list but does not become active.
    if (visible) activeIndex = documentCount() - 1;
    return *documents.back();
}

void TwordSim::removeDocument(const TwordSimDocument& document) {
    const auto found = std::find_if(
        documents.begin(), documents.end(),
        [&](const std::shared_ptr<TwordSimDocument>& d) { return d.get() == &document; });
    // An unknown document is ignored.
    if (found == documents.end()) return;
    const int index = static_cast<int>(found - documents.begin());
    documents.erase(found);
    // Removing a document before the active one shifts the active index down with it.
    if (index < activeIndex) {
        --activeIndex;
    } else if (index == activeIndex) {
        // When the active one goes, the newest remaining visible document becomes active, or none.
        // For example, with [A, B, C] and B active, removing B searches from C and makes it active
        // if visible.
        activeIndex = -1;
        for (int i = documentCount() - 1; i >= 0 && activeIndex < 0; --i) {
            if (documents[i]->visible) activeIndex = i;
        }
    }
}

// The index is 0-based; a bad index throws std::runtime_error, not a refusal, and nothing is
// logged.
TwordSimDocument& TwordSim::document(int index) {
    if (index < 0 || index >= documentCount()) {
        throw std::runtime_error("wordsim: there is no document " + std::to_string(index));
    }
    return *documents[index];
}

TwordSimDocument& TwordSim::openTextFile(const std::filesystem::path& path) {
    const std::string content = platformFileSystem().readFile(path);
    std::string_view bytes = content;
    // A leading UTF-8 byte order mark is dropped before decoding.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    const auto decoded = decodeUtf8(bytes);
    if (!decoded) throw std::runtime_error("wordsim: " + displayPath(path) + " is not UTF-8 text");
    std::u16string text;
    for (size_t i = 0; i < decoded->size(); ++i) {
        const char16_t unit = (*decoded)[i];
        // \n, \r and \r\n each become a single paragraph mark: "a\r\nb\nc" turns into a, mark, b,
        // mark, c.
        if (unit == u'\n' || unit == u'\r') {
            text += wordsim::paragraphMark;
            if (unit == u'\r' && i + 1 < decoded->size() && (*decoded)[i + 1] == u'\n') ++i;
        } else {
            text += unit;
        }
    }
    // The document takes the file's absolute path as its full name and is saved back as text by
    // default.
    return newDocument(text, std::filesystem::absolute(path).u16string(), wdFormatText);
}

TwordSimDocument& TwordSim::activeDocument() {
    if (activeIndex < 0) throw std::runtime_error("wordsim: no document is open");
    return *documents[activeIndex];
}

void TwordSim::activateDocument(int index) {
    if (index < 0 || index >= documentCount()) {
        throw std::runtime_error("wordsim: there is no document " + std::to_string(index));
    }
    // Any listed document may be activated, even an invisible one.
    activeIndex = index;
}

void TwordSim::closeActiveDocument() {
    auto& closing = activeDocument();
    // Closes as the user would, without saving or logging; marking it closed makes its views
    // refuse.
    closing.closed = true;
    removeDocument(closing);
}

void TwordSim::setDefaultFormat(std::u16string fontName, float size) {
    // Affects only documents made afterwards; the third format field is set to false.
    newDocumentFormat = {std::move(fontName), size, false};
}

void TwordSim::setDocumentWindowOpen(bool open) {
    core->windowOpen = open;
}

const std::u16string& TwordSim::statusBarText() const {
    return core->statusBar;
}

const std::vector<std::u16string>& TwordSim::statusBarHistory() const {
    return core->statusBarHistory;
}

int TwordSim::cursor() const {
    return core->cursor;
}

const std::vector<int>& TwordSim::cursorHistory() const {
    return core->cursorHistory;
}

const std::vector<TwordSentMail>& TwordSim::sentMails() const {
    return core->sentMails;
}

void TwordSim::setFontNames(std::vector<std::u16string> names) {
    core->fontNames = std::move(names);
}

void TwordSim::addFontName(std::u16string name) {
    core->fontNames.push_back(std::move(name));
}

void TwordSim::listFontFamiliesOf(TsystemServices* fontSource) {
    core->fontSource = fontSource;
}

void TwordSim::stallFontGrowthAt(std::optional<float> size) {
    // nullopt restores normal growth.
    core->growthStall = size;
}

void TwordSim::setSelectionWithoutDocument(bool without) {
    core->selectionWithoutDocument = without;
}

void TwordSim::setKeyboardLayout(const wordsim::TkeyboardLayout& layout) {
    core->keyboardLayouts.activate(layout);
}

const wordsim::TkeyboardLayout& TwordSim::keyboardLayout() const {
    return core->keyboardLayouts.active();
}

wordsim::TuserKeyboardLayouts& TwordSim::keyboardLayouts() {
    return core->keyboardLayouts;
}

void TwordSim::setKeyHook(std::function<bool(const wordsim::TkeyStroke& key)> hook) {
    core->keyHook = std::move(hook);
}

void TwordSim::pressKey(const TkeyStroke& key) {
    // A copy, so that the hook may replace itself.
    if (const auto hook = core->keyHook; hook && !hook(key)) return;
    // The hook sees the key even when no document can take it.
    if (!core->windowOpen || activeIndex < 0) return;
    documents[activeIndex]->pressKey(key);
}

void TwordSim::typeText(std::u16string_view text) {
    // Each key with the layout active when it is pressed.
    for (std::size_t i = 0; i < text.size();) {
        // A high surrogate followed by any unit is sent as a pair; a lone high surrogate at the
        // end is sent alone.
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size();
        const std::size_t length = pair ? 2 : 1;
        // The active layout is looked up anew for each character, so a key that switches layouts
        // changes how the characters after it are typed.
        for (const TkeyStroke& key :
             core->keyboardLayouts.active().keyStrokesFor(text.substr(i, length)))
            pressKey(key);
        i += length;
    }
}

void TwordSim::userSelect(int start, int end) {
    auto& document = activeDocument();
    // The selection stays in the story it is already in.
    document.selectInStory(document.selectionStory(), start, end);
}

void TwordSim::setSelectionChangeHandler(std::function<void()> handler) {
    core->selectionChangeHandler = std::move(handler);
}

const std::vector<std::string>& TwordSim::callLog() const {
    auto& log = core->callLog;
    // Only calls logged since the last conversion are spelled out: after 3 calls a first query
    // converts 3, and after 2 more the next query converts only those 2.
    for (std::size_t i = log.size(); i < core->calls.size(); ++i) {
        log.emplace_back(core->memberNames[core->calls[i]]);
    }
    return log;
}

void TwordSim::clearCallLog() {
    core->calls.clear();
    // Both are cleared together so the spelled-out log stays aligned with calls; memberNames and
    // its numbers are kept.
    core->callLog.clear();
}

void TwordSim::refuseCalls(const std::string& member, int successfulCallsFirst) {
    // Replaces any earlier count for the member; a count of 0 refuses its very next call.
    core->refusals[member] = successfulCallsFirst;
}

void TwordSim::acceptAllCalls() {
    core->refusals.clear();
}

void TwordSim::setHtmlEncoding(wordsim::ThtmlEncoding encoding) {
    // Applies to later saves in HTML formats.
    core->htmlEncoding = encoding;
}

void TwordSim::setAnsiCodePage(int codePage) {
    // Applies to later saves in both the HTML and the plain-text formats.
    core->ansiCodePage = codePage;
}

} // namespace tolvirak
