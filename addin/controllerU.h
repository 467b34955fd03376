#pragma once
// The correction controller: once Word's selection has rested, the word at
// the selection, its alternatives and its Latin form appear in the ribbon;
// a pick, a Latin edit or a letter edit replaces the word.

#include "addinFramework/addinFrameworkU.h"
#include "dialogs/updateManagerU.h"
#include "engine/alternativeWordsManagerU.h"
#include "platform/automation/automationU.h"
#include "platform/events/timerU.h"
#include "platform/files/fileSystemU.h"
#include "platform/keyboard/keyboardLayoutServiceU.h"
#include "platform/locale/codePageU.h"
#include "platform/shell/shellU.h"
#include "platform/system/systemServicesU.h"
#include "word/wordModel.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace tolvirak {

// The 36 code units that make a text hold a Persian letter (U+0647 twice).
inline constexpr std::u16string_view farsiLetters = u"اآبپتثجچحخدذرزژ"
                                                    u"سشصضطظعغفقکگلمن"
                                                    u"وهیهأئ";

class TCorrectionForWord {
public:
    // The module owns the selection timer and each letter-editor form; the
    // module, the alternatives manager and the command bar are not owned and
    // must outlive the controller's use of them. commandBar may be null.
    TCorrectionForWord(TadxCOMAddInModule& addinModule,
                       TalternativeWordsManager& alternativeWordsManager, std::u16string dropDownId,
                       std::u16string latinEditorId, std::u16string latinEditorButtonId,
                       std::u16string letterEditButtonId, TadxCommandBar* commandBar);
    TCorrectionForWord(const TCorrectionForWord&) = delete;
    TCorrectionForWord& operator=(const TCorrectionForWord&) = delete;

    // On every selection change: the quiet time starts anew and the timer runs.
    void resetTimePassedFromLastSelectionChange();
    // Rebuilds the word at the selection in the letter editor.
    void editWordLetters();
    // Replaces the word at the selection by alternativeWord and records the choice.
    void onAlternativeWordsDropDownChange(const std::u16string& alternativeWord);
    // Frees the selection timer while the module that owns it still lives.
    void releaseTimer();

private:
    struct TwordAtSelection {
        std::shared_ptr<TWordRange> range;
        std::u16string leading;
        std::u16string word;
        std::u16string trailing;
    };
    // The selection's range widened to whole words, its trimmed text and
    // what stands in front of and behind that text in the range.
    static TwordAtSelection wordAtSelection(TWordSelection& selection);
    // Selects the word alone and writes newWord over it; what stands in front
    // of it and behind it stays. The range then covers the new word and what
    // follows it.
    static void writeOverWord(const TwordAtSelection& current, const std::u16string& newWord);
    // The word at the selection when it is the one the controls show;
    // otherwise the controls are refreshed for it and nothing is returned.
    std::optional<TwordAtSelection> shownWordAtSelection(TWordSelection& selection);
    // The refresh, its failures dropped (the timer then stops).
    void showWordAtSelection();
    static bool textContainsFarsiLetters(std::u16string_view text);
    // Word's selection; null while Word is not connected or has none.
    std::shared_ptr<TWordSelection> wordSelection() const;

    void onDropDownChange(TObject* sender);
    void onLatinEditorChange(TObject* sender);
    void onSelectionTimer(TObject* sender);
    void refresh(TadxRibbonDropDown& dropDown, TadxRibbonEditBox& latinEditor,
                 TadxRibbonControl& latinEditorButton, TadxRibbonControl& letterEditButton);
    TtransliterationManager& engine() { return alternativeWordsManager.transliterationManager; }
    template <class Tcontrol> Tcontrol& ribbonControl(const std::u16string& id);

    TadxCOMAddInModule& addinModule;
    TTimer* timer;
    std::int32_t timePassedFromLastSelectionChange = 0;
    TalternativeWordsManager& alternativeWordsManager;
    std::u16string dropDownId;
    std::u16string latinEditorId;
    std::u16string latinEditorButtonId;
    std::u16string letterEditButtonId;
    bool updatingDropDownItemsInProgress = false;
    bool updatingLatinBoxTextInProgress = false;
    std::u16string extraStringAfterSelectedWord; // kept in the document, never rewritten
    std::u16string originalFarsiWordToBeCorrected;
    TadxCommandBar* commandBar;
    // The Persian word that the last refresh showed; empty after one that
    // found none.
    std::u16string wordShown;
    std::minstd_rand itemIdSource;
};

// The add-in's public version: sent by the update check, shown by the about box.
inline constexpr double currentPublicVersion = 1.1;
inline constexpr std::u16string_view nastaliqFontFileName = u"IranNastaliq.ttf";
inline constexpr std::u16string_view nastaliqFontName = u"IranNastaliq";
inline constexpr std::u16string_view productFullName = u"Tolvirak For MS Word";
inline constexpr std::u16string_view temporaryHtmlFileName = u"tolvirak_temp.html";

// Captions of the automatic-conversion switch.
inline constexpr std::u16string_view stopAutomaticConversionCaption = u"پایان تبدیل "
                                                                      u"خودکار";
inline constexpr std::u16string_view startAutomaticConversionCaption = u"آغاز تبدیل "
                                                                       u"خودکار";

// What the controller asks of the system. Each service must outlive the
// controller; the composition root (the library's entry, a test) makes them.
struct TTolvirakPlatform {
    TfileSystem& fileSystem;
    TsystemServices& system;
    TkeyboardLayoutService& keyboardLayouts;
    TshellOpener& shell;
    Tautomation& automation;
    std::u16string versionFileUrl = defaultVersionFileUrl();
    // The code page of text that Word writes without a byte-order mark.
    int ansiCodePage = systemAnsiCodePage();
};

// The one object behind every command of the add-in: it owns the engine,
// the alternatives, the correction controller and the update check, and
// holds the three options. It makes no call into Word while it is made.
class TTolvirakForWord {
public:
    // Throws what a failing step throws (EfileError for a missing word
    // list); what the earlier steps made is released again.
    TTolvirakForWord(TadxCOMAddInModule& addinModule, std::u16string dropDownId,
                     std::u16string latinEditorId, std::u16string latinEditorButtonId,
                     std::u16string letterEditButtonId,
                     std::u16string automaticConversionToggleRibbonButtonId,
                     std::u16string typeInFarsiNumbersCheckboxId,
                     std::u16string typeInFarsiSignsCheckboxId, TadxCommandBar* commandBar,
                     TTolvirakPlatform platform);
    ~TTolvirakForWord();
    TTolvirakForWord(const TTolvirakForWord&) = delete;
    TTolvirakForWord& operator=(const TTolvirakForWord&) = delete;

    // The library's folder, ending in the platform's path separator.
    std::u16string getDllDirectory();
    // The update manager's report of a newer version.
    void showNewVersionAvailableButton(TObject* sender);
    // setByCheckbox: the check box was clicked and already shows newValue.
    void setTypeInFarsiNumbers(bool newValue, bool setByCheckbox);
    void setTypeInFarsiSigns(bool newValue, bool setByCheckbox);
    // The new value of automaticConversionIsActive.
    bool toggleAutomaticConversion();
    void showAboutForm();
    void showHelpForm();
    void showUpdateForm();

    // Typing.
    void handleKeyDown(TadxKeyDownEventArgs& args);
    void insertFarsiNumberOrSign(TadxKeyDownEventArgs& args);
    void insertVirtualSpace();
    void recordSpaceDownLocation();
    void convertLastWordAfterSpaceIsPressed();
    void onSpaceTimer(TObject* sender);
    void checkAndSwicthToDifferentLanguageThanFarsiKeyboardLayout();

    // Selection commands.
    void convertWordSelectionToFarsi(bool convertAll);
    void convertNumbersInWordSelection(bool toFarsi);
    void insertExpression();
    void setTextFontToNastaliq();

    // Document to e-mail.
    std::u16string getTempDirectory();
    void saveDocumentAsTempHtml();
    std::u16string getDocumentContentAsHtml();
    void sendDocumentContentAsEmail();
    void sendDocumentAsAttachment();

private:
    // The HTML file of the export that runs, in a folder of the user's alone
    // made for it inside the temporary folder; empty while none runs.
    std::filesystem::path temporaryHtmlFile;

public:
    // Read by tests and the module.
    bool automaticConversion() const { return automaticConversionIsActive; }
    bool farsiNumbers() const { return typeInFarsiNumbers; }
    bool farsiSigns() const { return typeInFarsiSigns; }
    std::int32_t recordedSpaceDownStart() const { return lastSpaceDownStart; }
    // The typing timer; null once the module that owns it is gone.
    TTimer* typingTimer() const { return timer; }
    TUpdateManager& updates() { return *updateManager; }
    TtransliterationManager& engine() { return *transliterationManager; }
    // False once the module has been freed: nothing of the controller runs then.
    bool moduleIsAlive() const { return moduleAlive; }

private:
    class TmoduleWatch;

    // Word's application; throws EwordCallRefused while Word is not connected.
    TWordApplication& wordApp();
    // Word's selection; throws EwordCallRefused when there is none.
    std::shared_ptr<TWordSelection> requireSelection();
    // Word's selection, or null when Word is not connected or has none.
    std::shared_ptr<TWordSelection> currentSelection();
    template <class Tcontrol> Tcontrol& ribbonControl(std::u16string_view id);
    void moduleIsGone();
    // Frees what the controller made in the module while the module lives.
    void releaseModuleParts();

    TTimer* timer = nullptr;
    TadxCOMAddInModule& addinModule;
    std::unique_ptr<TtransliterationManager> transliterationManager;
    std::unique_ptr<TalternativeWordsManager> alternativeWordsManager;
    std::int32_t lastSpaceDownStart = -1;
    // The WdStoryType of the story in which lastSpaceDownStart was recorded.
    int lastSpaceDownStoryType = wdMainTextStory;
    bool automaticConversionIsActive = false;
    bool typeInFarsiNumbers = false;
    std::u16string typeInFarsiNumbersCheckboxId;
    std::u16string typeInFarsiSignsCheckboxId;
    std::u16string automaticConversionToggleRibbonButtonId;
    TadxCommandBar* commandBar = nullptr;
    bool typeInFarsiSigns = false;
    bool nastaliqFontIsFound = false;
    std::unique_ptr<TUpdateManager> updateManager;

public:
    std::unique_ptr<TCorrectionForWord> correction;

private:
    TTolvirakPlatform platform;
    TmoduleWatch* moduleWatch = nullptr;
    bool moduleAlive = true;
};

} // namespace tolvirak
