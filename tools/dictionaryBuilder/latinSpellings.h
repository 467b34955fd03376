#pragma once
// The Latin spellings that people type for a pronunciation, each with its
// share: long a as "aa" or "a", u as "oo", "u" or "ou", a final e as "e" or
// "eh", kh, gh, sh..., a glottal stop as nothing or an apostrophe, a doubled
// consonant single or double.

#include <string>
#include <string_view>
#include <vector>

namespace tolvirak::dictionary {

struct TweightedSpelling {
    std::string latin;
    double weight; // the share of this spelling among all spellings of the pronunciation
};

// Habits of spelling beyond the sounds, each a share taken from the usual
// spelling (0: not used).
struct TspellingHabits {
    double doubledSBetweenVowels = 0; // a single s between vowels written ss (nasser, massoud)
    double doubledS = 0;              // another single inner s written ss (mohssen)
    double doubledConsonant = 0;      // any other single inner consonant written double
    double gForQ = 0;                 // g for the gh sound (fagat)
    double jForZh = 0;                // j for the zh sound (jaale)
    double eForGlottalBeforeI = 0;    // e for a glottal stop between a vowel and i (saeid, rafiei)
    double eForYBeforeI = 0;          // e for y, or between vowels, before i (rezaei, tabatabaei)
};

// The most likely spellings of a phoneme string (see phonemes.h), most likely
// first: a beam of at most beamWidth partial spellings, dropping those below
// floor times the best one. Equal spellings reached two ways are summed.
// Written glottal stops (') add the spellings with an apostrophe in their
// places, at the share an apostrophe has for a sounded one, to the spellings
// of the phonemes without them.
std::vector<TweightedSpelling> latinSpellingsOfPhonemes(std::string_view phonemes,
                                                        const TspellingHabits& habits = {},
                                                        std::size_t beamWidth = 48,
                                                        double floor = 1e-3);

} // namespace tolvirak::dictionary
