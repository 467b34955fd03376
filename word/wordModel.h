#pragma once
// Word's object model as the add-in uses it, in the system's own terms: UTF-16
// text, integer character positions, Word's constants under Word's names.
//
// Objects are handed out as shared pointers and live as long as somebody holds
// them, as COM references do; a range is an object of its own that Word keeps
// in place while the text around it changes. Every call that Word refuses
// raises EwordCallRefused, as a refused automation call raises an error.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tolvirak {

// WdUnits
inline constexpr int wdWord = 2;
inline constexpr int wdStory = 6;

// WdStoryType
inline constexpr int wdMainTextStory = 1;
inline constexpr int wdFootnotesStory = 2;
inline constexpr int wdEndnotesStory = 3;
inline constexpr int wdCommentsStory = 4;
inline constexpr int wdTextFrameStory = 5;
inline constexpr int wdPrimaryHeaderStory = 7;
inline constexpr int wdPrimaryFooterStory = 9;

// WdCollapseDirection
inline constexpr int wdCollapseEnd = 0;
inline constexpr int wdCollapseStart = 1;

// WdCursorType
inline constexpr int wdCursorWait = 0;
inline constexpr int wdCursorIBeam = 1;
inline constexpr int wdCursorNormal = 2;
inline constexpr int wdCursorNorthwestArrow = 3;

// WdSaveFormat
inline constexpr int wdFormatDocument = 0;
inline constexpr int wdFormatTemplate = 1;
inline constexpr int wdFormatText = 2;
inline constexpr int wdFormatTextLineBreaks = 3;
inline constexpr int wdFormatDOSText = 4;
inline constexpr int wdFormatDOSTextLineBreaks = 5;
inline constexpr int wdFormatRTF = 6;
inline constexpr int wdFormatUnicodeText = 7;
inline constexpr int wdFormatEncodedText = 7;
inline constexpr int wdFormatHTML = 8;
inline constexpr int wdFormatWebArchive = 9;
inline constexpr int wdFormatFilteredHTML = 10;
inline constexpr int wdFormatXML = 11;
inline constexpr int wdFormatXMLDocument = 12;
inline constexpr int wdFormatXMLDocumentMacroEnabled = 13;
inline constexpr int wdFormatXMLTemplate = 14;
inline constexpr int wdFormatXMLTemplateMacroEnabled = 15;
inline constexpr int wdFormatDocumentDefault = 16;
inline constexpr int wdFormatPDF = 17;
inline constexpr int wdFormatXPS = 18;
inline constexpr int wdFormatFlatXML = 19;
inline constexpr int wdFormatFlatXMLMacroEnabled = 20;
inline constexpr int wdFormatFlatXMLTemplate = 21;
inline constexpr int wdFormatFlatXMLTemplateMacroEnabled = 22;
inline constexpr int wdFormatOpenDocumentText = 23;
inline constexpr int wdFormatStrictOpenXMLDocument = 24;

// WdSaveOptions
inline constexpr int wdDoNotSaveChanges = 0;
inline constexpr int wdSaveChanges = -1;
inline constexpr int wdPromptToSaveChanges = -2;

// WdNewDocumentType
inline constexpr int wdNewBlankDocument = 0;

// MsoControlType
inline constexpr int msoControlButton = 1;
inline constexpr int msoControlDropdown = 3;

// MsoButtonStyle
inline constexpr int msoButtonAutomatic = 0;
inline constexpr int msoButtonIcon = 1;
inline constexpr int msoButtonCaption = 2;
inline constexpr int msoButtonIconAndCaption = 3;

// MsoBarPosition
inline constexpr int msoBarTop = 1;
inline constexpr int msoBarFloating = 4;
inline constexpr int msoBarPopup = 5;

// MsoBarProtection (flags)
inline constexpr int msoBarNoProtection = 0;
inline constexpr int msoBarNoCustomize = 1;
inline constexpr int msoBarNoResize = 2;
inline constexpr int msoBarNoMove = 4;
inline constexpr int msoBarNoChangeVisible = 8;
inline constexpr int msoBarNoChangeDock = 16;

// What Font.Size answers for a range whose characters differ in size.
inline constexpr float wdUndefined = 9999999.0F;

// The marker for an optional argument that is left out of a call (the
// automation marker for a missing argument).
inline constexpr std::nullopt_t wordOmitted = std::nullopt;

// A call that Word refused. member names the call ("Range.setStart"), the
// message also the value and why.
class EwordCallRefused : public std::runtime_error {
public:
    EwordCallRefused(std::string member, const std::string& reason);
    const std::string& member() const noexcept { return refusedMember; }

private:
    std::string refusedMember;
};

class TWordDocument;
class TWordDocuments;
class TWordSelection;
class TWordFont;
class TWordRange;
class TWordWords;

// The character formatting of a range.
class TWordFont {
public:
    virtual ~TWordFont();
    // The font name; empty when the characters are in different fonts.
    virtual std::u16string Name() = 0;
    // Sets the font of every character of the range.
    virtual void setName(const std::u16string& name) = 0;
    // The size in points; wdUndefined when the characters differ in size.
    virtual float Size() = 0;
    // Makes every character one step of Word's size list larger.
    virtual void Grow() = 0;
};

// The word units of a range, counted when asked, so always those of the
// range's current extent.
class TWordWords {
public:
    virtual ~TWordWords();
    virtual int Count() = 0;
    // The word unit at index, counting from 1, as a new range.
    virtual std::shared_ptr<TWordRange> Item(int index) = 0;
};

// A stretch of one story of a document, [Start, End).
class TWordRange {
public:
    virtual ~TWordRange();
    virtual std::u16string Text() = 0;
    // Replaces the range's text; the range then covers the new text.
    virtual void setText(const std::u16string& text) = 0;
    virtual int Start() = 0;
    // A start past the end moves the end along.
    virtual void setStart(int position) = 0;
    virtual int End() = 0;
    // An end before the start moves the start along.
    virtual void setEnd(int position) = 0;
    // Widens the range to whole units (wdWord, wdStory); the count of
    // characters added.
    virtual int Expand(int unit) = 0;
    // The range becomes the selection of its document's window.
    virtual void Select() = 0;
    virtual std::shared_ptr<TWordWords> Words() = 0;
    virtual std::shared_ptr<TWordFont> Font() = 0;
    // The range's text with its formatting: characters' fonts, sizes and run
    // directions, and the directions of the paragraphs whose marks it holds.
    virtual std::shared_ptr<TWordRange> FormattedText() = 0;
    // Replaces the range's content by a copy of text's, which may lie in
    // another document; the range then covers the copy. When both reach the
    // final paragraph mark of their stories, text's final mark gives its
    // paragraph's direction to this story's final mark instead of adding a
    // paragraph.
    virtual void setFormattedText(const std::shared_ptr<TWordRange>& text) = 0;
};

// The selection of the active document window.
class TWordSelection {
public:
    virtual ~TWordSelection();
    // Replaces the selected text, or inserts at the insertion point; the
    // selection then covers the new text.
    virtual void setText(const std::u16string& text) = 0;
    virtual int Start() = 0;
    virtual void setStart(int position) = 0;
    virtual int End() = 0;
    virtual void setEnd(int position) = 0;
    // A new range over the selection; changing it does not move the selection.
    virtual std::shared_ptr<TWordRange> Range() = 0;
    // The selection's document; null when it has none.
    virtual std::shared_ptr<TWordDocument> Document() = 0;
    // The WdStoryType of the story that holds the selection (wdMainTextStory,
    // wdFootnotesStory, ...); Start and End count from that story's start.
    virtual int StoryType() = 0;
    virtual void SetRange(int start, int end) = 0;
    // wdCollapseStart or wdCollapseEnd.
    virtual void Collapse(int direction) = 0;
    // wdWord or wdStory; the count of characters added.
    virtual int Expand(int unit) = 0;
    // The selected text becomes a right-to-left (left-to-right) run.
    virtual void RtlRun() = 0;
    virtual void LtrRun() = 0;
    // The selection's paragraphs become right-to-left (left-to-right).
    virtual void RtlPara() = 0;
    virtual void LtrPara() = 0;
};

class TWordDocument {
public:
    virtual ~TWordDocument();
    // The file's full path, or the bare name of a document never saved.
    virtual std::u16string FullName() = 0;
    // The WdSaveFormat of the document's file.
    virtual int SaveFormat() = 0;
    // A new range of the main text.
    virtual std::shared_ptr<TWordRange> Range(int start, int end) = 0;
    // The eleven-argument form; wordOmitted leaves an argument out. The
    // document is then linked to the new file in the new format.
    virtual void SaveAs(const std::optional<std::u16string>& FileName,
                        const std::optional<int>& FileFormat,
                        const std::optional<bool>& LockComments,
                        const std::optional<std::u16string>& Password,
                        const std::optional<bool>& AddToRecentFiles,
                        const std::optional<std::u16string>& WritePassword,
                        const std::optional<bool>& ReadOnlyRecommended,
                        const std::optional<bool>& EmbedTrueTypeFonts,
                        const std::optional<bool>& SaveNativePictureFormat,
                        const std::optional<bool>& SaveFormsData,
                        const std::optional<bool>& SaveAsAOCELetter) = 0;
    // Word's own send-mail command with the document attached.
    virtual void SendMail() = 0;
    // Closes the document's window; SaveChanges is a WdSaveOptions value
    // (wdDoNotSaveChanges drops what was not saved). Every later call on the
    // document, its ranges and its selection is refused.
    virtual void Close(const std::optional<int>& SaveChanges,
                       const std::optional<int>& OriginalFormat,
                       const std::optional<bool>& RouteDocument) = 0;
};

// The open documents.
class TWordDocuments {
public:
    virtual ~TWordDocuments();
    // A new document, empty but for its final paragraph mark, with a bare
    // name as a document never saved has. Visible false opens it without a
    // window that the user sees.
    virtual std::shared_ptr<TWordDocument> Add(const std::optional<std::u16string>& Template,
                                               const std::optional<bool>& NewTemplate,
                                               const std::optional<int>& DocumentType,
                                               const std::optional<bool>& Visible) = 0;
};

class TWordSystem {
public:
    virtual ~TWordSystem();
    // The mouse pointer: wdCursorWait, wdCursorNormal, ...
    virtual void setCursor(int cursor) = 0;
};

// The names of the fonts installed.
class TWordFontNames {
public:
    virtual ~TWordFontNames();
    virtual int Count() = 0;
    // The name at index, counting from 1.
    virtual std::u16string Item(int index) = 0;
};

// A handler connected to one of Word's events: it is called while this is
// held, and dropping it disconnects the handler.
using TWordSubscription = std::shared_ptr<const void>;

// A control of a command bar: a button or a drop-down list. Every call on a
// control that has been deleted is refused.
class TWordCommandBarControl {
public:
    virtual ~TWordCommandBarControl();
    // msoControlButton or msoControlDropdown.
    virtual int Type() = 0;
    virtual std::u16string Caption() = 0;
    virtual void setCaption(const std::u16string& caption) = 0;
    virtual std::u16string TooltipText() = 0;
    virtual void setTooltipText(const std::u16string& text) = 0;
    // The tag by which the add-in finds its control again.
    virtual std::u16string Tag() = 0;
    virtual void setTag(const std::u16string& tag) = 0;
    // A MsoButtonStyle; refused for a drop-down list.
    virtual int Style() = 0;
    virtual void setStyle(int style) = 0;
    // The button's face: width x height pixels, 0xAARRGGBB from the top row
    // down; refused for a drop-down list or pixels that do not fill the size.
    virtual void setPicture(int width, int height, const std::vector<std::uint32_t>& pixels) = 0;
    virtual bool Enabled() = 0;
    virtual void setEnabled(bool enabled) = 0;
    // The entries of a drop-down list (refused for a button): index and
    // ListIndex count from 1; ListIndex 0 and an empty Text when none is chosen.
    virtual int ListCount() = 0;
    virtual std::u16string List(int index) = 0;
    // Adds entry before index, or at the end for index 0.
    virtual void AddItem(const std::u16string& entry, int index) = 0;
    virtual void Clear() = 0;
    virtual int ListIndex() = 0;
    virtual void setListIndex(int index) = 0;
    virtual std::u16string Text() = 0;
    // The user's click of a button (Click) or choice in a list (Change).
    virtual TWordSubscription subscribeClick(std::function<void()> handler) = 0;
    virtual TWordSubscription subscribeChange(std::function<void()> handler) = 0;
    // Takes the control off its bar.
    virtual void Delete() = 0;
};

// A toolbar or a context menu of Word's.
class TWordCommandBar {
public:
    virtual ~TWordCommandBar();
    virtual std::u16string Name() = 0;
    // Word's own bars ("Standard", the context menu "Text") are built in.
    virtual bool BuiltIn() = 0;
    // MsoBarProtection flags.
    virtual int Protection() = 0;
    virtual void setProtection(int protection) = 0;
    virtual bool Visible() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual int ControlCount() = 0;
    // The control at index, counting from 1.
    virtual std::shared_ptr<TWordCommandBarControl> Control(int index) = 0;
    // A new control of type (msoControlButton, msoControlDropdown) before
    // the control at before (from 1), or at the end for 0. A temporary
    // control goes when Word closes; the others stay from one start of
    // Word to the next.
    virtual std::shared_ptr<TWordCommandBarControl> AddControl(int type, int before,
                                                               bool temporary) = 0;
    // The first control of the bar with that tag, or null.
    virtual std::shared_ptr<TWordCommandBarControl> FindControl(const std::u16string& tag) = 0;
};

// Word's toolbars and context menus.
class TWordCommandBars {
public:
    virtual ~TWordCommandBars();
    // The bar of that name, or null when there is none.
    virtual std::shared_ptr<TWordCommandBar> Item(const std::u16string& name) = 0;
    // A new bar at position (a MsoBarPosition); refused when a bar of that
    // name exists. A temporary bar goes when Word closes.
    virtual std::shared_ptr<TWordCommandBar> Add(const std::u16string& name, int position,
                                                 bool temporary) = 0;
};

// Versions of Word from 12 on show the ribbon; older ones have command bars.
bool wordVersionHasRibbon(std::u16string_view version);

class TWordApplication {
public:
    virtual ~TWordApplication();
    // The selection of the active document window; null while no document
    // window is open.
    virtual std::shared_ptr<TWordSelection> Selection() = 0;
    // Refused while no document is open.
    virtual std::shared_ptr<TWordDocument> ActiveDocument() = 0;
    virtual std::shared_ptr<TWordDocuments> Documents() = 0;
    virtual std::shared_ptr<TWordSystem> System() = 0;
    virtual std::shared_ptr<TWordFontNames> FontNames() = 0;
    // The text of Word's status bar.
    virtual void setStatusBar(const std::u16string& text) = 0;
    // Word's version as Word writes it: "11.0", "12.0", "16.0".
    virtual std::u16string Version() = 0;
    virtual std::shared_ptr<TWordCommandBars> CommandBars() = 0;
    // Word's WindowSelectionChange: after every change of the selection,
    // with the selection.
    virtual TWordSubscription subscribeWindowSelectionChange(
        std::function<void(const std::shared_ptr<TWordSelection>& selection)> handler) = 0;
};

} // namespace tolvirak
