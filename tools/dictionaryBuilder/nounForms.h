#pragma once
// Words with a clitic: possessive endings (-am, -et, -esh, -emoon, -etoon,
// -eshoon and their written forms -emaan...), the plural -haa and colloquial
// -aa, the indefinite -i, the colloquial object marker -o / -ro, and plural
// plus possessive (-haash...), each with the pronunciation the base word and
// the ending give. Written joined, as the frequency list writes them.

#include <map>
#include <string>
#include <unordered_map>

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

} // namespace tolvirak::dictionary
