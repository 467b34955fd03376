#pragma once
// The stand-in Word: an in-memory Word behind the Word object model interface,
// with what tests need to set it up, play the user and read what was done.
//
// Documents hold stories (the main text first), each ending in a paragraph
// mark that cannot be removed, as in Word. Positions count UTF-16 code units
// from the start of their story.

#include "hosts/wordsim/documentExport.h"
#include "hosts/wordsim/keyboardLayouts.h"
#include "hosts/wordsim/simCommandBars.h"
#include "hosts/wordsim/simStory.h"
#include "word/wordModel.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvirak {

class TsystemServices;
class TwordSim;
class TwordSimDocument;

namespace wordsim {
struct TsimCore;
class TsimDocuments;
class TsimFont;
class TsimRange;
class TsimSelection;
class TsimWords;
} // namespace wordsim

// One SaveAs call with its arguments as given.
struct TwordSaveAsCall {
    std::optional<std::u16string> FileName;
    std::optional<int> FileFormat;
    std::optional<bool> LockComments;
    std::optional<std::u16string> Password;
    std::optional<bool> AddToRecentFiles;
    std::optional<std::u16string> WritePassword;
    std::optional<bool> ReadOnlyRecommended;
    std::optional<bool> EmbedTrueTypeFonts;
    std::optional<bool> SaveNativePictureFormat;
    std::optional<bool> SaveFormsData;
    std::optional<bool> SaveAsAOCELetter;
};

// What Word's send-mail command was given.
struct TwordSentMail {
    std::u16string fullName; // the document's at the time
    std::u16string text;     // its main text at the time
};

class TwordSimDocument : public TWordDocument,
                         public std::enable_shared_from_this<TwordSimDocument> {
public:
    TwordSimDocument(std::shared_ptr<wordsim::TsimCore> core, std::u16string fullName,
                     int saveFormat, std::u16string_view text,
                     const wordsim::TcharacterFormat& format);

    // TWordDocument
    std::u16string FullName() override;
    int SaveFormat() override;
    std::shared_ptr<TWordRange> Range(int start, int end) override;
    void SaveAs(const std::optional<std::u16string>& FileName, const std::optional<int>& FileFormat,
                const std::optional<bool>& LockComments,
                const std::optional<std::u16string>& Password,
                const std::optional<bool>& AddToRecentFiles,
                const std::optional<std::u16string>& WritePassword,
                const std::optional<bool>& ReadOnlyRecommended,
                const std::optional<bool>& EmbedTrueTypeFonts,
                const std::optional<bool>& SaveNativePictureFormat,
                const std::optional<bool>& SaveFormsData,
                const std::optional<bool>& SaveAsAOCELetter) override;
    void SendMail() override;
    // wdSaveChanges saves to the document's own file first (refused for a
    // document never saved); wdPromptToSaveChanges, the default, is refused,
    // as nobody answers Word's question here.
    void Close(const std::optional<int>& SaveChanges, const std::optional<int>& OriginalFormat,
               const std::optional<bool>& RouteDocument) override;

    // The text of a story, its final paragraph mark included.
    std::u16string text(int story = 0) const;
    int storyCount() const { return static_cast<int>(stories.size()); }
    // Adds a story of a WdStoryType (wdFootnotesStory, wdPrimaryHeaderStory...)
    // and returns its index; the main text is story 0, of wdMainTextStory.
    int addStory(std::u16string_view text, int storyType);
    // Puts the selection into a story; a user's action (raises the
    // selection-change event).
    void selectInStory(int story, int start, int end);
    int selectionStory() const { return selectedStory; }

    // Formatting set up by a test. Positions outside the story are refused
    // with EwordCallRefused, here as in the object model.
    void setFont(int start, int end, const std::u16string& name, float size, int story = 0);
    void setSize(int start, int end, float size, int story = 0);
    void setRightToLeftRun(int start, int end, bool rightToLeft, int story = 0);
    void setParagraphRightToLeft(int position, bool rightToLeft, int story = 0);
    // Formatting read back.
    wordsim::TcharacterFormat characterFormat(int position, int story = 0) const;
    // One letter per character: 'R' for a right-to-left run, '.' otherwise.
    std::u16string rightToLeftRuns(int story = 0) const;
    bool paragraphIsRightToLeft(int position, int story = 0) const;

    void setFullName(std::u16string fullName) { documentFullName = std::move(fullName); }
    const std::vector<TwordSaveAsCall>& saveAsCalls() const { return saveAsRecord; }
    bool isClosed() const { return closed; }
    // False for one added through Documents.Add with Visible false.
    bool isVisible() const { return visible; }

private:
    friend class TwordSim;
    friend class wordsim::TsimFont;
    friend class wordsim::TsimRange;
    friend class wordsim::TsimSelection;
    friend class wordsim::TsimWords;

    struct TselectionState {
        int story;
        int start;
        int end;
        bool operator==(const TselectionState&) const = default;
    };

    // Checks that the document is open and records the call (member is a
    // string literal); throws EwordCallRefused when it is closed or the call
    // is to be refused.
    void enter(const char* member) const;
    wordsim::TsimStory& story(int index);
    const wordsim::TsimStory& story(int index) const;
    void checkStory(int index, const char* member) const;
    void checkPosition(int story, int position, const char* member) const;
    void checkStretch(int story, int start, int end, const char* member) const;
    TselectionState selectionState() const;
    // Places the selection; an insertion point never stands behind the
    // story's final paragraph mark.
    void placeSelection(int story, int start, int end);
    void notifyIfSelectionMoved(const TselectionState& before);
    // What Word types for a key that reached it.
    void pressKey(const wordsim::TkeyStroke& key);
    void typeText(const std::u16string& text);
    void deleteBeside(bool before);
    // Writes the main text to path in format, as SaveAs does.
    void writeFile(const char* member, std::filesystem::path path, int format);

    std::shared_ptr<wordsim::TsimCore> core;
    std::u16string documentFullName;
    int saveFormat;
    wordsim::TcharacterFormat defaultFormat;
    std::vector<wordsim::TsimStory> stories;
    std::vector<int> storyTypes{wdMainTextStory};
    int selectedStory = 0;
    std::shared_ptr<wordsim::Textent> selection;
    std::shared_ptr<TWordSelection> selectionObject;
    std::vector<TwordSaveAsCall> saveAsRecord;
    bool closed = false;
    bool visible = true;
};

class TwordSim : public TWordApplication {
public:
    // Word with its own command bars, as at its first start.
    TwordSim();
    // Word started again with the command bars it kept at its last close.
    explicit TwordSim(const wordsim::TkeptCommandBars& kept);
    ~TwordSim() override;

    // TWordApplication
    std::shared_ptr<TWordSelection> Selection() override;
    std::shared_ptr<TWordDocument> ActiveDocument() override;
    // Documents.Add takes no template and makes blank documents only; one
    // added with Visible false never becomes the active document.
    std::shared_ptr<TWordDocuments> Documents() override;
    std::shared_ptr<TWordSystem> System() override;
    std::shared_ptr<TWordFontNames> FontNames() override;
    void setStatusBar(const std::u16string& text) override;
    // "16.0" unless set.
    std::u16string Version() override;
    std::shared_ptr<TWordCommandBars> CommandBars() override;
    TWordSubscription subscribeWindowSelectionChange(
        std::function<void(const std::shared_ptr<TWordSelection>& selection)> handler) override;

    void setVersion(std::u16string version);
    // Command bars: what Word keeps of them when it closes, a bar as it is
    // now (null when there is none), and the user's click on a control
    // found by its tag or choice of an entry (from 1) of a drop-down list.
    wordsim::TkeptCommandBars keptCommandBars() const { return bars.kept(); }
    const wordsim::TsimBar* commandBar(std::u16string_view name) const { return bars.bar(name); }
    bool userClicksControl(std::u16string_view barName, std::u16string_view tag);
    bool userChoosesEntry(std::u16string_view barName, std::u16string_view tag, int listIndex);

    // Documents. A new document opens in a window and becomes the active one,
    // with the insertion point at its start; a document never saved has a
    // bare name ("Document1", "Document2", ...).
    TwordSimDocument& newDocument(std::u16string_view text = {},
                                  const std::optional<std::u16string>& fullName = std::nullopt,
                                  int saveFormat = wdFormatDocument);
    // Opens a UTF-8 text file as a new document: CR LF, LF and CR end
    // paragraphs, a byte-order mark is skipped; its name is the file's full
    // path and its format wdFormatText. Throws EfileError when the file cannot
    // be read, std::runtime_error when it is not UTF-8.
    TwordSimDocument& openTextFile(const std::filesystem::path& path);
    // Throws std::runtime_error while no document is open.
    TwordSimDocument& activeDocument();
    // The open documents in the order they were opened, invisible ones included.
    int documentCount() const { return static_cast<int>(documents.size()); }
    TwordSimDocument& document(int index);
    void activateDocument(int index);
    // Later calls on its ranges and selection are refused.
    void closeActiveDocument();
    // The font and size of new documents.
    void setDefaultFormat(std::u16string fontName, float size);

    // With the window switch off, Word has no selection.
    void setDocumentWindowOpen(bool open);

    // What the add-in made Word show.
    const std::u16string& statusBarText() const;
    const std::vector<std::u16string>& statusBarHistory() const;
    int cursor() const;
    const std::vector<int>& cursorHistory() const;
    const std::vector<TwordSentMail>& sentMails() const;

    // The font names Word lists: these, then the font families of
    // fontSource that are not among them (none while it is null), as Word
    // lists the fonts that the session added.
    void setFontNames(std::vector<std::u16string> names);
    void addFontName(std::u16string name);
    void listFontFamiliesOf(TsystemServices* fontSource);
    // Font.Grow leaves characters of size points or larger as they are and
    // grows none beyond it; nullopt lets them grow through Word's sizes.
    void stallFontGrowthAt(std::optional<float> size);
    // Selection.Document answers null, as for a selection in a window that
    // shows no document.
    void setSelectionWithoutDocument(bool without);

    // Keyboard: the active layout, and what Word does with a key that the
    // add-in let through: a character key types the layout's text for it
    // (nothing while Ctrl or Alt is held), Space a blank, Enter a paragraph
    // mark (Shift+Enter a line break, Ctrl+Enter a page break), Tab a tab;
    // Backspace and Delete delete the selection or the character before or
    // after; Left and Right move the insertion point. Typing replaces a
    // non-empty selection and raises no selection-change event; the keys
    // that move the insertion point raise it. Nothing happens while no
    // document window is open.
    // The user switches to a layout (loaded first when not in the list).
    void setKeyboardLayout(const wordsim::TkeyboardLayout& layout);
    const wordsim::TkeyboardLayout& keyboardLayout() const;
    // The user's list and the active layout, as the add-in reaches them.
    wordsim::TuserKeyboardLayouts& keyboardLayouts();
    // Called with each key press before Word handles it; Word handles the
    // key only when the hook gives true.
    void setKeyHook(std::function<bool(const wordsim::TkeyStroke& key)> hook);
    void pressKey(const wordsim::TkeyStroke& key);
    // The key strokes of text, each in the layout active when it is pressed;
    // throws std::runtime_error at the first character that the active
    // layout cannot type, after typing those before it.
    void typeText(std::u16string_view text);

    // The user selects with the mouse (raises the selection-change event).
    void userSelect(int start, int end);
    // Called after every change of the selection that the user or a call into
    // the object model made (Word's WindowSelectionChange), before the
    // handlers subscribed through the object model.
    void setSelectionChangeHandler(std::function<void()> handler);

    // Every call into the object model, by member ("Range.setText").
    const std::vector<std::string>& callLog() const;
    void clearCallLog();
    // Refuses every call of member after the next successfulCallsFirst ones.
    void refuseCalls(const std::string& member, int successfulCallsFirst = 0);
    void acceptAllCalls();

    // The encoding of HTML export (UTF-8 with a byte-order mark by default).
    void setHtmlEncoding(wordsim::ThtmlEncoding encoding);
    // The system's ANSI code page as this Word sees it (systemAnsiCodePage()
    // by default), for HTML in it and the text formats.
    void setAnsiCodePage(int codePage);

private:
    friend class TwordSimDocument;
    friend class wordsim::TsimDocuments;

    TwordSimDocument& addDocument(std::u16string_view text,
                                  const std::optional<std::u16string>& fullName, int saveFormat,
                                  bool visible);
    // Takes a closed document out of the list; the last visible one is then
    // active if the closed one was.
    void removeDocument(const TwordSimDocument& document);

    std::shared_ptr<wordsim::TsimCore> core;
    std::vector<std::shared_ptr<TwordSimDocument>> documents;
    int activeIndex = -1;
    int documentsCreated = 0;
    wordsim::TcharacterFormat newDocumentFormat{u"Calibri", 11, false};
    std::u16string version = u"16.0";
    wordsim::TsimCommandBarStore bars;
};

} // namespace tolvirak
