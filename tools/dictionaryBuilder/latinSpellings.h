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

// The most likely spellings of a phoneme string (see phonemes.h), most likely
// first: a beam of at most beamWidth partial spellings, dropping those below
// floor times the best one. Equal spellings reached two ways are summed.
// Written glottal stops (') add the spellings with an apostrophe in their
// places, at the share an apostrophe has for a sounded one, to the spellings
// of the phonemes without them.
std::vector<TweightedSpelling> latinSpellingsOfPhonemes(std::string_view phonemes,
                                                        std::size_t beamWidth = 48,
                                                        double floor = 1e-3);

} // namespace tolvirak::dictionary
