/*
 * Lets the user correct a Farsi transliteration letter by letter. launchLetterEditor loads the
 * word, its Latin source and the text around it, then lays out one drop-down per letter, plus one
 * per gap when letters may be added. Every change rebuilds the word from the visible boxes in slot
 * order. On OK the edited word is returned and, if saving is on, recorded through the
 * transliteration manager. The name maps that FormCreate fills must exist before any box is laid
 * out.
 */
#include "dialogs/letterEditorU.h"

#include "platform/forms/placeControlU.h"

#include <algorithm>
#include <string>

namespace tolvirak {

// Groups of letters that can stand for the same sound; a letter that belongs to more than one
// group, such as ژ, is offered the members of each.
const std::array<std::u16string_view, 7> similarLetterGroups = {
    u"ثسصش", u"تط", u"هح", u"زذضظژ", u"غقگ", u"جژ", u"أئ",
};

// Pairs of what a box shows and the character it puts into the word: "-" yields a zero-width
// non-joiner, and the delete name yields nothing, which removes the slot's letter.
const std::array<std::pair<std::u16string_view, std::u16string_view>, 8> selectLetterNames = {{
    {u"-", u"\u200C"},
    {deleteLetterName, u""},
    {u"تشدید", u"\u0651"}, // shadda
    {u"همزه", u"\u0654"},  // hamza above
    {u"تنوین", u"\u064B"}, // fathatan
    {u"کسره", u"\u0650"},  // kasra
    {u"فتحه", u"\u064E"},  // fatha
    {u"ضمه", u"\u064F"},   // damma
}};

// The choices of an insertion box, one character per item; the marks at the end appear under their
// names from selectLetterNames.
const std::u16string_view insertableLetters = u"-اآبپتثجچحخدذرز"
                                              u"ژسشصضطظعغفقکگل"
                                              u"منوهیهأئ\u0654\u0651\u064B\u0650\u064E\u064F";

namespace {

constexpr char16_t alef = u'ا';
constexpr char16_t alefWithMadda = u'آ';
constexpr char16_t ain = u'ع';
constexpr char16_t waw = u'و';
constexpr char16_t heh = u'ه';
constexpr char16_t khah = u'خ';
constexpr char16_t farsiYeh = u'ی';
constexpr char16_t yehWithHamza = u'ئ';

// n / d brought to the nearest integer, a half going to the even one (d > 0).
int roundedQuotient(int n, int d) {
    int quotient = n / d;
    int remainder = n % d;
    // C++ division truncates toward zero, so a negative remainder is moved into [0, d) and the
    // quotient lowered: -7 / 2 becomes -4 remainder 1, which stays -4; 7 / 2 gives 4, 5 / 2 gives
    // 2, and 632 / 5 gives 126.
    if (remainder < 0) {
        remainder += d;
        --quotient;
    }
    if (2 * remainder > d || (2 * remainder == d && quotient % 2 != 0)) {
        ++quotient;
    }
    return quotient;
}

TFont timesNewRoman(int size, TColor color = clWindowText) {
    TFont font;
    font.Name = u"Times New Roman";
    font.Size = size;
    font.Color = color;
    return font;
}

} // namespace

// Builds the designed layout, with a four-letter placeholder word in boxes and labels;
// launchLetterEditor replaces all of it with the real word before the form is shown.
TletterEditorForm::TletterEditorForm(TComponent* owner, TformToolkit& toolkit)
    : TForm(owner, toolkit) {
    setName("letterEditorForm");
    setCaption(u"ویرایش حروف");
    setBorderStyle(TFormBorderStyle::bsSizeable);
    setClientSize(656, 214);
    setPosition(TPosition::poScreenCenter);

    cancelButton = placeControl(new TButton(this), "cancelButton", this, 282, 171, 75, 25);
    cancelButton->setCaption(u"انصراف");
    cancelButton->setBiDiMode(TBiDiMode::bdRightToLeft);
    cancelButton->setCancel(true);
    cancelButton->setModalResult(mrCancel);

    okButton = placeControl(new TButton(this), "okButton", this, 404, 171, 75, 25);
    okButton->setCaption(u"قبول");
    okButton->setBiDiMode(TBiDiMode::bdRightToLeft);
    okButton->setModalResult(mrOk);

    latinWordEdit = placeControl(new TEdit(this), "latinWordEdit", this, 24, 171, 129, 26);
    latinWordEdit->setFontSize(11);
    latinWordEdit->setText(u"kalameh");

    dropdownPanel = placeControl(new TPanel(this), "dropdownPanel", this, 0, 91, 659, 54);
    dropdownPanel->setAnchors({.akLeft = true, .akTop = true, .akRight = true, .akBottom = false});
    dropdownPanel->setBevelOuter(TPanelBevel::bvNone);
    dropdownPanel->setBiDiMode(TBiDiMode::bdRightToLeft);

    for (int number = 1; number <= designedComboBoxCount; ++number) {
        createLetterComboBox(number);
    }
    // The placeholder word of the design, laid out as four letters.
    const std::u16string_view placeholder = u"کلمه";
    for (int i = 0; i < designedComboBoxCount; ++i) {
        TComboBox* box = letterComboBoxes[static_cast<std::size_t>(i)];
        if (i < static_cast<int>(placeholder.size())) {
            box->Items().Add(std::u16string(1, placeholder[static_cast<std::size_t>(i)]));
            box->setItemIndex(0);
            // 126 * (4 - i) puts the first letter rightmost at 504 and the fourth at 126, which is
            // the same spacing layoutLetterComboBoxes computes for four slots on this panel.
            box->setBounds(126 * (4 - i), 13, 55, box->Height());
        } else {
            box->setVisible(false);
        }
    }

    addLetterCheckBox =
        placeControl(new TCheckBox(this), "addLetterCheckBox", this, 558, 163, 73, 17);
    addLetterCheckBox->setCaption(u"افزودن حرف");
    addLetterCheckBox->setAlignment(TAlignment::taLeftJustify);
    addLetterCheckBox->OnClick = [this](TObject* sender) { addLetterCheckBoxClick(sender); };

    farsiLabelPanel = placeControl(new TPanel(this), "farsiLabelPanel", this, 151, 10, 386, 75);
    farsiLabelPanel->setBevelOuter(TPanelBevel::bvNone);

    const auto label = [this](const char* name, int top, const TFont& font) {
        auto* control = new TLabel(this);
        control->setName(name);
        control->setParent(farsiLabelPanel);
        control->setBiDiMode(TBiDiMode::bdRightToLeft);
        control->setFont(font);
        control->setTop(top);
        control->setCaption(u"کلمه");
        return control;
    };
    farsiWordLabel = label("farsiWordLabel", 18, timesNewRoman(26));
    farsiContextBeforeLabel = label("farsiContextBeforeLabel", 27, timesNewRoman(20, clSilver));
    farsiContextAfterLabel = label("farsiContextAfterLabel", 27, timesNewRoman(20, clSilver));

    Button3 = placeControl(new TButton(this), "Button3", this, 167, 171, 68, 25);
    Button3->setCaption(u"تبدیل تازه");
    Button3->setBiDiMode(TBiDiMode::bdRightToLeft);
    Button3->OnClick = [this](TObject* sender) { Button3Click(sender); };

    saveConversionCheckBox =
        placeControl(new TCheckBox(this), "saveConversionCheckBox", this, 527, 186, 104, 17);
    saveConversionCheckBox->setCaption(u"بخاطرسپار"
                                       u"ی تبدیل");
    saveConversionCheckBox->setAlignment(TAlignment::taLeftJustify);
    saveConversionCheckBox->setChecked(true);
    saveConversionCheckBox->OnClick = [this](TObject* sender) {
        saveConversionCheckBoxClick(sender);
    };

    setActiveControl(okButton);
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnResize = [this](TObject* sender) { FormResize(sender); };
    afterConstruction();
}

// Creates the next box, hidden and empty, and appends it. Callers pass the vector's size plus one,
// so ComboBoxN sits at index N - 1. Because of the drop-down-list style, Text is always one of the
// items.
TComboBox* TletterEditorForm::createLetterComboBox(int number) {
    auto* box = new TComboBox(this);
    box->setName("ComboBox" + std::to_string(number));
    box->setParent(dropdownPanel);
    box->setStyle(TComboBoxStyle::csDropDownList);
    box->setAutoDropDown(true);
    box->setAutoCloseUp(true);
    box->setFont(timesNewRoman(14));
    box->setItemHeight(21);
    box->setBiDiMode(TBiDiMode::bdRightToLeft);
    box->setVisible(false);
    letterComboBoxes.push_back(box);
    return box;
}

// Fills the two lookup lists as "name=value" lines from selectLetterNames, one list for each
// direction; clearing them first keeps a repeated call from adding every pair twice.
void TletterEditorForm::FormCreate(TObject*) {
    saveConversion = true;
    mappingFromSelectLetterNamesToActualLetters.Clear();
    mappingFromSelectActualLettersToLetterNames.Clear();
    for (const auto& [name, letter] : selectLetterNames) {
        mappingFromSelectLetterNamesToActualLetters.Add(std::u16string(name) + u"=" +
                                                        std::u16string(letter));
        mappingFromSelectActualLettersToLetterNames.Add(std::u16string(letter) + u"=" +
                                                        std::u16string(name));
    }
}

// Resets every per-show state so nothing carries over from an earlier edit. manager is kept as a
// pointer that Button3Click uses while the form is open. Anything but OK returns an empty string.
std::u16string TletterEditorForm::launchLetterEditor(const std::u16string& farsiWord,
                                                     const std::u16string& latinWord,
                                                     const std::u16string& contextBefore,
                                                     const std::u16string& contextAfter,
                                                     TtransliterationManager& manager) {
    currentLatinWord = latinWord;
    latinWordEdit->setText(latinWord);
    inputFarsiWord = farsiWord;
    inputLatinWord = latinWord;
    farsiContextBefore = contextBefore;
    farsiContextAfter = contextAfter;
    transliterationManager = &manager;
    letterAdditionIsActive = false;
    addLetterCheckBox->setChecked(false);
    saveConversion = true;
    saveConversionCheckBox->setChecked(true);
    // currentFarsiWord must be set before the labels and the boxes, because both read it.
    currentFarsiWord = inputFarsiWord;
    updateFarsiWordLabels();
    layoutLetterComboBoxes();

    if (ShowModal() != mrOk) {
        return u"";
    }
    // The word is stored under currentLatinWord, which Button3Click may have changed from
    // latinWord; the session list also receives the word the editor started from.
    if (saveConversion) {
        transliterationManager->addOrUpdateWordConversionToSessionLatinToFarsiList(
            currentLatinWord, currentFarsiWord, farsiWord);
        transliterationManager->addOrUpdateWordConversionToUserLatinToFarsiList(
            currentLatinWord, currentFarsiWord, u"");
    }
    return currentFarsiWord;
}

// With letter addition on, every gap gets a slot as well: the four letters of "کلمه" give 9 slots,
// the odd ones for insertions and the even ones for letters.
int TletterEditorForm::slotCount() const {
    const int length = static_cast<int>(currentFarsiWord.size());
    return letterAdditionIsActive ? 2 * length + 1 : length;
}

// Refills and places every box from currentFarsiWord and the current mode. Boxes past the slot
// count are only hidden, so they can be reused by a later layout.
void TletterEditorForm::layoutLetterComboBoxes() {
    const int n = slotCount();
    // A word may need more boxes than the form was designed with; each slot
    // gets one, so no letter is left without a box.
    while (static_cast<int>(letterComboBoxes.size()) < n) {
        createLetterComboBox(static_cast<int>(letterComboBoxes.size()) + 1);
    }
    for (int i = 1; i <= static_cast<int>(letterComboBoxes.size()); ++i) {
        TComboBox* box = letterComboBoxes[static_cast<std::size_t>(i - 1)];
        // No box has a handler while its items are refilled and the first one is chosen; OnChange
        // is attached again only after the box is complete.
        box->OnChange = nullptr;
        box->OnDropDown = nullptr;
        box->OnCloseUp = nullptr;
        if (i > n) {
            box->setVisible(false);
            continue;
        }
        box->setVisible(true);
        box->Items().Clear();

        int width = 55;
        int fontSize = 14;
        bool widensWhileOpen = false;
        // Narrow boxes with small text are used in addition mode or from 12 slots on, and they
        // widen only while open.
        if (letterAdditionIsActive) {
            width = 40;
            fontSize = 8;
            widensWhileOpen = true;
        } else if (n >= 12) {
            width = 40;
            fontSize = 12;
            widensWhileOpen = true;
        }
        box->setWidth(width);
        box->setFontSize(fontSize);
        if (widensWhileOpen) {
            box->OnDropDown = [this](TObject* sender) { letterComboBoxDropDown(sender); };
            box->OnCloseUp = [this](TObject* sender) { letterComboBoxCloseUp(sender); };
        }

        // Insertion slots start with an empty item, so by default they add nothing to the word.
        if (letterAdditionIsActive && i % 2 == 1) {
            box->Items().Add(u"");
            for (const char16_t letter : insertableLetters) {
                box->Items().Add(letterNameFromActualLetter(std::u16string_view(&letter, 1)));
            }
        } else {
            // In addition mode, letter slot i shows letter i / 2 (slot 4 shows the second letter);
            // otherwise slot i shows letter i.
            const int k = letterAdditionIsActive ? i / 2 : i;
            const std::u16string_view letter =
                std::u16string_view(currentFarsiWord).substr(static_cast<std::size_t>(k - 1), 1);
            for (auto& choice :
                 alternativesForLetter(letter, currentFarsiWord, currentLatinWord, k)) {
                box->Items().Add(std::move(choice));
            }
        }
        // The first choice is the slot's own letter or its name, so a fresh layout leaves the word
        // unchanged.
        box->setItemIndex(0);
        box->OnChange = [this](TObject* sender) { letterComboBoxChange(sender); };

        // Slots are spread evenly from the right. On a 659-wide panel with four 55-wide boxes,
        // step is roundedQuotient(659 - 27, 5) = 126, which puts slot 1 at 504 and slot 4 at 126.
        const int step = roundedQuotient(dropdownPanel->Width() - width / 2, n + 1);
        box->setLeft(step * (n - i + 1));
        box->setTop((dropdownPanel->Height() - box->Height()) / 2);
    }
}

// Widens a narrow box to full size while it is open and keeps its centre in place: left 100 and
// width 40 give centre 120, so the new left is 93.
void TletterEditorForm::letterComboBoxDropDown(TObject* sender) {
    auto* box = dynamic_cast<TComboBox*>(sender);
    if (box == nullptr) {
        return;
    }
    const int centre = box->Left() + box->Width() / 2;
    box->setFontSize(14);
    box->setWidth(55);
    box->setLeft(centre - box->Width() / 2);
}

void TletterEditorForm::letterComboBoxCloseUp(TObject* sender) {
    auto* box = dynamic_cast<TComboBox*>(sender);
    if (box == nullptr) {
        return;
    }
    const int centre = box->Left() + box->Width() / 2;
    box->setFontSize(8);
    box->setWidth(40);
    box->setLeft(centre - box->Width() / 2);
}

void TletterEditorForm::letterComboBoxChange(TObject*) {
    rebuildCurrentFarsiWordFromComboBoxes();
    updateFarsiWordLabels();
}

// Concatenates what each visible box stands for in slot order. It then turns any "-" left in a
// multi-letter choice into virtualSpace and drops spaces, so the choice "ی -" becomes ی followed
// by virtualSpace.
void TletterEditorForm::rebuildCurrentFarsiWordFromComboBoxes() {
    currentFarsiWord.clear();
    for (const TComboBox* box : letterComboBoxes) {
        if (box->Visible()) {
            currentFarsiWord += actualLetterFromLetterName(box->Text());
        }
    }
    std::replace(currentFarsiWord.begin(), currentFarsiWord.end(), u'-', virtualSpace);
    std::erase(currentFarsiWord, u' ');
}

// The word is centred in its panel; the text before it sits 20 pixels to its right and the text
// after it 20 pixels to its left, in right-to-left reading order.
void TletterEditorForm::updateFarsiWordLabels() {
    farsiWordLabel->setCaption(currentFarsiWord);
    farsiContextBeforeLabel->setCaption(farsiContextBefore);
    farsiContextAfterLabel->setCaption(farsiContextAfter);
    farsiWordLabel->setLeft((farsiLabelPanel->Width() - farsiWordLabel->Width()) / 2);
    farsiContextBeforeLabel->setLeft(farsiWordLabel->Left() + farsiWordLabel->Width() + 20);
    farsiContextAfterLabel->setLeft(farsiWordLabel->Left() - farsiContextAfterLabel->Width() - 20);
}

void TletterEditorForm::convertCurrentLatinWord() {
    currentFarsiWord = transliterationManager->farsiFromLatinWord(currentLatinWord);
}

// Converts the edited Latin word afresh and rebuilds the boxes, which replaces any letter choices
// made so far; an empty edit leaves everything as it is.
void TletterEditorForm::Button3Click(TObject*) {
    if (latinWordEdit->Text().empty()) {
        return;
    }
    currentLatinWord = latinWordEdit->Text();
    convertCurrentLatinWord();
    updateFarsiWordLabels();
    layoutLetterComboBoxes();
}

void TletterEditorForm::addLetterCheckBoxClick(TObject*) {
    letterAdditionIsActive = addLetterCheckBox->Checked();
    layoutLetterComboBoxes();
}

void TletterEditorForm::saveConversionCheckBoxClick(TObject*) {
    saveConversion = saveConversionCheckBox->Checked();
}

// The box panel is anchored left and right, so its width follows the form and the slot spacing has
// to be recomputed.
void TletterEditorForm::FormResize(TObject*) {
    layoutLetterComboBoxes();
}

// ---- letter choices

std::u16string TletterEditorForm::similarSoundingLetters(std::u16string_view letter) const {
    // Returns letter followed by the other members of every group that holds it: ت gives "تط" and
    // ژ gives "ژزذضظج". Anything but a single character comes back unchanged.
    std::u16string result(letter);
    if (letter.size() != 1) {
        return result;
    }
    for (const std::u16string_view group : similarLetterGroups) {
        if (group.find(letter.front()) == std::u16string_view::npos) {
            continue;
        }
        for (const char16_t member : group) {
            if (member != letter.front()) {
                result += member;
            }
        }
    }
    return result;
}

// A mark or joiner is shown by its name, for example U+0651 as "تشدید"; any other letter is shown
// as itself.
std::u16string TletterEditorForm::letterNameFromActualLetter(std::u16string_view letter) const {
    if (mappingFromSelectActualLettersToLetterNames.IndexOfName(letter) >= 0) {
        return mappingFromSelectActualLettersToLetterNames.Values(letter);
    }
    return std::u16string(letter);
}

// The reverse lookup: "-" gives U+200C, and text that has no name, such as a multi-letter choice,
// is returned as it is.
std::u16string TletterEditorForm::actualLetterFromLetterName(std::u16string_view name) const {
    // A name may stand for nothing ("حذف"), so its presence is asked, not its value.
    if (mappingFromSelectLetterNamesToActualLetters.IndexOfName(name) >= 0) {
        return mappingFromSelectLetterNamesToActualLetters.Values(name);
    }
    return std::u16string(name);
}

// Builds a letter box's items, starting with the letter (or its name) and ending with the delete
// name. A named mark or joiner gets only those two items. position counts from 1 and is compared
// with the current word's length to find the last letter.
TstringList TletterEditorForm::alternativesForLetter(std::u16string_view letter,
                                                     std::u16string_view word,
                                                     std::u16string_view latinWord,
                                                     int position) const {
    TstringList choices;
    const std::u16string name = letterNameFromActualLetter(letter);
    if (name != letter) {
        choices.push_back(name);
        choices.emplace_back(deleteLetterName);
        return choices;
    }
    // The places as the layout counts them: the first letter is 1, the last
    // the word's length.
    const bool atStart = position == 1;
    const bool atEnd = position == static_cast<int>(word.size());
    const std::u16string similar = similarSoundingLetters(letter);
    const auto each = [&similar](auto&& make) {
        for (const char16_t s : similar) {
            make(s);
        }
    };
    const auto joined = [](char16_t first, char16_t second) {
        return std::u16string{first, second};
    };

    // For a ت in the middle of a word the list is ت ط, تا طا, تع طع, تو طو and the delete name:
    // nine items in all.
    each([&](char16_t s) { choices.emplace_back(1, s); });
    each([&](char16_t s) {
        if (s != alef) {
            choices.push_back(joined(s, alef));
        }
    });
    each([&](char16_t s) { choices.push_back(joined(s, ain)); });
    // At the start of the word, each similar letter other than alef adds three separate items:
    // alef with madda, the letter itself, and ain.
    if (atStart) {
        each([&](char16_t s) {
            if (s != alef) {
                choices.emplace_back(1, alefWithMadda);
                choices.emplace_back(1, s);
                choices.emplace_back(1, ain);
            }
        });
    }
    // Endings follow the Latin word's second-to-last character. In "kalameh" that character is e,
    // so a final ه also gets هه and حه. With n instead, each similar letter adds an alef item.
    if (atEnd && latinWord.size() > 1) {
        const char16_t beforeLast = latinWord[latinWord.size() - 2];
        if (beforeLast == u'e') {
            each([&](char16_t s) { choices.push_back(joined(s, heh)); });
        } else if (beforeLast == u'n') {
            each([&](char16_t) { choices.emplace_back(1, alef); });
        }
    }
    const bool isKhah = letter == std::u16string_view(&khah, 1);
    if (isKhah) {
        choices.emplace_back(u"خو");
        choices.emplace_back(u"خوا");
    }
    // The "ی -" and "ه -" choices end in virtualSpace once rebuildCurrentFarsiWordFromComboBoxes
    // replaces the dash and drops the space.
    if (letter == std::u16string_view(&farsiYeh, 1) && !atEnd) {
        choices.emplace_back(1, yehWithHamza);
        choices.emplace_back(u"ی -");
    }
    if (letter == std::u16string_view(&heh, 1) && !atEnd) {
        choices.emplace_back(u"ه -");
    }
    if (!isKhah) {
        each([&](char16_t s) { choices.push_back(joined(s, waw)); });
    }
    choices.emplace_back(deleteLetterName);
    return choices;
}

} // namespace tolvirak
