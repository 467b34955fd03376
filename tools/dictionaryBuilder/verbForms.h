#pragma once
// Conjugated verb forms with the pronunciations that their stems and affixes
// give: mi-, nemi-, be-/bo-, na- prefixes, the personal endings (formal and
// colloquial), past participles and perfects, infinitives and imperatives,
// and the colloquial present stems of the most common verbs (miram, begam,
// mikhaam, mishe...). Words are written joined, without a joiner.

#include "tools/dictionaryBuilder/lexiconSources.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvirak::dictionary {

struct TverbForms {
    // Each form with its pronunciations (phoneme strings) and their weights.
    std::unordered_map<std::u16string, std::map<std::string, double>> pronunciations;
    // The verb (index into the verb list) a form was first made from.
    std::unordered_map<std::u16string, std::size_t> verbOfForm;
};

// The words whose pronunciation gives the stems' pronunciations: the
// infinitive for the past stem, the first person present for the present one.
std::vector<std::u16string> stemProbeWords(const std::vector<Tverb>& verbs);

// The forms of every verb. pronounce gives the phonemes of a probe word, or
// nothing when it has none.
TverbForms conjugatedVerbForms(
    const std::vector<Tverb>& verbs,
    const std::function<std::optional<std::string>(const std::u16string&)>& pronounce);

} // namespace tolvirak::dictionary
