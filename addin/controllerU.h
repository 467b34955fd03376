#pragma once
// The correction controller: once Word's selection has rested, the word at
// the selection, its alternatives and its Latin form appear in the ribbon;
// a pick, a Latin edit or a letter edit replaces the word.

#include "addinFrameworkU.h"
#include "alternativeWordsManagerU.h"
#include "timerU.h"
#include "wordModel.h"

#include <memory>
#include <random>
#include <string>

namespace tolvirak {

// The 36 code units that make a text hold a Persian letter (U+0647 twice).
inline constexpr std::u16string_view farsiLetters =
    u"\u0627\u0622\u0628\u067E\u062A\u062B\u062C\u0686\u062D\u062E\u062F\u0630\u0631\u0632\u0698"
    u"\u0633\u0634\u0635\u0636\u0637\u0638\u0639\u063A\u0641\u0642\u06A9\u06AF\u0644\u0645\u0646"
    u"\u0648\u0647\u06CC\u0647\u0623\u0626";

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

private:
    struct TwordAtSelection {
        std::shared_ptr<TWordRange> range;
        std::u16string word;
        std::u16string trailing;
    };
    // The selection's range widened to whole words, its trimmed text and
    // what follows that text in the range.
    static TwordAtSelection wordAtSelection(TWordSelection& selection);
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
    std::u16string extraStringAfterSelectedWord;
    std::u16string originalFarsiWordToBeCorrected;
    TadxCommandBar* commandBar;
    std::minstd_rand itemIdSource;
};

} // namespace tolvirak
