#pragma once
// The places where a word is written with ع or a hamza (ء أ ئ ؤ إ) that its
// pronunciation does not sound: people type an apostrophe there ("mas'ale"
// for مسئله said masale, "ra'is" for رئیس said rais).

#include "tools/dictionaryBuilder/phonemes.h"

#include <string>
#include <string_view>

namespace tolvirak::dictionary {

// True for ع and the hamza letters.
bool isGlottalLetter(char16_t c);

// The phonemes of word with writtenGlottalStop inserted where an inner ع or
// hamza stands in the writing and no glottal stop in the pronunciation (the
// letters are aligned with the phonemes). Among the unwritten vowels at that
// place it goes between two vowels that meet (sa'el, mo'allem), after the
// vowel of a consonant that opens its syllable (be'sat, este'daad) and before
// the vowel otherwise (mas'ale). Phonemes that cannot be aligned with the
// letters come back unchanged.
std::string withWrittenGlottalStops(std::u16string_view word, std::string_view phonemes);

} // namespace tolvirak::dictionary
