#pragma once
// Words with a clitic: possessive endings (-am, -et, -esh, -emoon, -etoon,
// -eshoon and their written forms -emaan...), the plural -haa and colloquial
// -aa, the indefinite -i, the colloquial object marker -o / -ro, and plural
// plus possessive (-haash...), each with the pronunciation the base word and
// the ending give. Written joined, as the frequency list writes them.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace tolvirak::dictionary {

struct TcliticForm {
    std::u16string base;
    std::string phonemes;
    double share; // of the base word's prior
};

// The clitic forms of one word with one pronunciation (phonemes.h), by
// written form; a form reached twice keeps its larger share.
std::unordered_map<std::u16string, TcliticForm> cliticForms(const std::u16string& word,
                                                            const std::string& phonemes);

// The -i form of a noun, adjective, name or place (the adjective and surname
// in -i, also the indefinite): ی after a consonant (tehraani, hejaazi,
// rafi'i), یی after a long a, u or o written with its letter (tabaatabaayi,
// jooyi), ای after a silent final heh; none after a final i. Its share is 1:
// the caller gives the share of the base's prior. Written form first.
std::optional<std::pair<std::u16string, TcliticForm>> nisbaForm(const std::u16string& word,
                                                                const std::string& phonemes);

// The colloquial plural -aa after a consonant (ketaabaa: کتابا), share 1.
std::optional<std::pair<std::u16string, TcliticForm>> spokenPluralForm(const std::u16string& word,
                                                                       const std::string& phonemes);

// The pronunciation of a form whose ending, beginning with a vowel, follows
// a base ending in a consonant, a short vowel and a consonant, with that
// vowel dropped as people often write it (nazar + e: nazre); nullopt when the
// base does not end so.
std::optional<std::string> withElidedLastVowel(const std::string& basePhonemes,
                                               std::string_view ending);

} // namespace tolvirak::dictionary
