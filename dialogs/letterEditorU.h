#pragma once
// The letter editor: a modal dialog in which the user rebuilds one Persian
// word letter by letter from a row of drop-down lists, and the choices that
// each list offers.

#include "engine/alternativeWordsManagerU.h"
#include "engine/transliterationManagerU.h"
#include "engine/wordListU.h"
#include "platform/forms/controlsU.h"
#include "platform/forms/formsU.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvirak {

// Groups of letters that sound alike; ژ stands in two of them.
extern const std::array<std::u16string_view, 7> similarLetterGroups;
// Display names of the marks and signs that a list cannot show bare, with
// the text each stands for ("حذف" stands for nothing).
extern const std::array<std::pair<std::u16string_view, std::u16string_view>, 8> selectLetterNames;
// What a gap list offers, in order; "-" becomes the virtual space.
extern const std::u16string_view insertableLetters;

inline constexpr std::u16string_view deleteLetterName = u"حذف";
inline constexpr char16_t virtualSpace = u'\u200C';

class TletterEditorForm : public TForm {
public:
    // Builds the form with its controls and runs FormCreate. owner frees it
    // unless the caller does first.
    TletterEditorForm(TComponent* owner, TformToolkit& toolkit);

    // Shows the dialog for farsiWord and returns the rebuilt word after OK,
    // the empty string after Cancel, Esc or the close box. After OK, while
    // "remember the conversion" is ticked, the Latin form and the new word
    // are recorded in the engine: the session lists first, then the user's
    // correction file. A failure of the engine passes on as its exception
    // once the dialog has closed.
    std::u16string launchLetterEditor(const std::u16string& farsiWord,
                                      const std::u16string& latinWord,
                                      const std::u16string& farsiContextBefore,
                                      const std::u16string& farsiContextAfter,
                                      TtransliterationManager& transliterationManager);

    // Controls, in the order they are declared on the form.
    TButton* cancelButton;
    TButton* okButton;
    TEdit* latinWordEdit;
    TPanel* dropdownPanel;
    // ComboBox1 to ComboBox40, and more when a word has more slots.
    std::vector<TComboBox*> letterComboBoxes;
    TCheckBox* addLetterCheckBox;
    TPanel* farsiLabelPanel;
    TLabel* farsiWordLabel;
    TLabel* farsiContextBeforeLabel;
    TLabel* farsiContextAfterLabel;
    TButton* Button3;
    TCheckBox* saveConversionCheckBox;

    static constexpr int designedComboBoxCount = 40;

    // Handlers.
    void FormCreate(TObject* sender);
    void FormResize(TObject* sender);
    void addLetterCheckBoxClick(TObject* sender);
    void saveConversionCheckBoxClick(TObject* sender);
    void Button3Click(TObject* sender);
    void letterComboBoxChange(TObject* sender);
    void letterComboBoxDropDown(TObject* sender);
    void letterComboBoxCloseUp(TObject* sender);

private:
    friend class TletterEditorFormProbe;

    void layoutLetterComboBoxes();
    void rebuildCurrentFarsiWordFromComboBoxes();
    void updateFarsiWordLabels();
    void convertCurrentLatinWord();

    std::u16string similarSoundingLetters(std::u16string_view letter) const;
    // The choices of the list that stands for letter at position (1 for the
    // first letter, the word's length for the last) of word.
    TstringList alternativesForLetter(std::u16string_view letter, std::u16string_view word,
                                      std::u16string_view latinWord, int position) const;
    std::u16string letterNameFromActualLetter(std::u16string_view letter) const;
    std::u16string actualLetterFromLetterName(std::u16string_view name) const;

    // The number of slots the row stands for: the letters, and the gaps
    // around them while letterAdditionIsActive.
    int slotCount() const;
    TComboBox* createLetterComboBox(int number);

    std::u16string inputFarsiWord;
    std::u16string inputLatinWord;
    std::u16string farsiContextBefore;
    std::u16string farsiContextAfter;
    std::u16string currentFarsiWord;
    std::u16string currentLatinWord;
    bool letterAdditionIsActive = false;
    TwordList mappingFromSelectLetterNamesToActualLetters;
    TwordList mappingFromSelectActualLettersToLetterNames;
    TtransliterationManager* transliterationManager = nullptr;
    bool saveConversion = true;
};

} // namespace tolvirak
