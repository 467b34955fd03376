/*
 * Holds a reference to one letter editor and forwards each call unchanged to the private member of
 * the same name, so tests can drive the choice logic and read the current word, the Latin form and
 * the two flags while the dialog is up. The form must still exist whenever the probe is used.
 */
#pragma once
// Reaches the letter editor's private operations and state from tests.

#include "dialogs/letterEditorU.h"

namespace tolvirak {

class TletterEditorFormProbe {
public:
    explicit TletterEditorFormProbe(TletterEditorForm& form) : form(form) {}

    std::u16string similarSoundingLetters(std::u16string_view letter) const {
        return form.similarSoundingLetters(letter);
    }
    TstringList alternativesForLetter(std::u16string_view letter, std::u16string_view word,
                                      std::u16string_view latinWord, int position) const {
        return form.alternativesForLetter(letter, word, latinWord, position);
    }
    std::u16string letterNameFromActualLetter(std::u16string_view letter) const {
        return form.letterNameFromActualLetter(letter);
    }
    std::u16string actualLetterFromLetterName(std::u16string_view name) const {
        return form.actualLetterFromLetterName(name);
    }
    const std::u16string& currentFarsiWord() const { return form.currentFarsiWord; }
    const std::u16string& currentLatinWord() const { return form.currentLatinWord; }
    bool letterAdditionIsActive() const { return form.letterAdditionIsActive; }
    bool saveConversion() const { return form.saveConversion; }

private:
    // Not owned, and bound once at construction.
    TletterEditorForm& form;
};

} // namespace tolvirak
