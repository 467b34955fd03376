#include "tools/dictionaryBuilder/dictionaryModel.h"

#include "engine/alternativeWordsManagerU.h"
#include "engine/convert_by_ruleU.h"
#include "engine/transliterationManagerU.h"
#include "platform/text/textU.h"
#include "tools/dictionaryBuilder/latinSpellings.h"
#include "tools/dictionaryBuilder/nounForms.h"
#include "tools/dictionaryBuilder/phonemes.h"
#include "tools/dictionaryBuilder/verbForms.h"
#include "tools/dictionaryBuilder/writtenGlottalStops.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace tolvirak::dictionary {

namespace {

// The standalone ezafe ("ketaab e man") is written as a kasra, or not at all.
constexpr std::string_view ezafeParticle = "e";
constexpr std::u16string_view kasra = u"\u0650";
constexpr char16_t hamzaAbove = u'\u0654';
constexpr std::u16string_view conjunctionVav = u"و";

std::u16string ascii(std::string_view text) { return std::u16string(text.begin(), text.end()); }

bool isAsciiLetter(char c) { return c >= 'a' && c <= 'z'; }

// A Latin form the engine can look up: lower-case letters, apostrophes
// inside, a letter at both ends.
bool isLookupForm(std::string_view latin) {
    if (latin.empty() || !isAsciiLetter(latin.front()) || !isAsciiLetter(latin.back())) {
        return false;
    }
    return std::all_of(latin.begin(), latin.end(),
                       [](char c) { return isAsciiLetter(c) || c == '\''; });
}

// Which ezafe a spelling takes: "e" and "eh" after a consonant, "ye" after
// a vowel, none for a spelling that already ends in one.
enum class Tezafe { afterConsonant, afterVowel, none };

// Spellings of one pronunciation source of a word, keyed by Latin form and
// the ezafe it takes.
using Tspellings = std::map<std::pair<std::string, Tezafe>, double>;

// Adds the spellings of one pronunciation at weight; with elidedEzafeShare,
// also its ezafe form with the last short vowel dropped (nazar: nazre), at
// that share of the spellings' ezafe share.
void addSpellings(Tspellings& spellings, const std::u16string& word, const std::string& phonemes,
                  double weight, const TspellingHabits& habits, double elidedEzafeShare) {
    if (phonemes.empty()) {
        return;
    }
    const Tezafe ezafe =
        isVowelPhoneme(phonemes.back()) ? Tezafe::afterVowel : Tezafe::afterConsonant;
    for (const auto& [latin, share] :
         latinSpellingsOfPhonemes(withWrittenGlottalStops(word, phonemes), habits)) {
        spellings[{latin, ezafe}] += share * weight;
    }
    if (elidedEzafeShare <= 0) {
        return;
    }
    if (const auto elided = withElidedLastVowel(phonemes, "e")) {
        for (const auto& [latin, share] : latinSpellingsOfPhonemes(*elided, habits)) {
            spellings[{latin, Tezafe::none}] += share * weight * elidedEzafeShare;
        }
    }
}

// Distinct phoneme strings of a list of IPA strings, in order.
std::vector<std::string> distinctPhonemes(const std::vector<std::string>& ipas, bool fromEspeak) {
    std::vector<std::string> result;
    for (const auto& ipa : ipas) {
        if (auto phonemes = phonemesFromIpa(ipa, fromEspeak);
            phonemes && std::find(result.begin(), result.end(), *phonemes) == result.end()) {
            result.push_back(*std::move(phonemes));
        }
    }
    return result;
}

struct Tcandidate {
    std::uint32_t word;
    double score;
};

class TcandidateTable {
public:
    // Adds score to (latin, word); calls for one word come together, so the
    // pair is either the last one of its Latin form or new.
    void add(const std::string& latin, std::uint32_t word, double score) {
        auto& list = table[latin];
        if (!list.empty() && list.back().word == word) {
            list.back().score += score;
        } else {
            list.push_back({word, score});
        }
    }
    // The same for a pair that may stand anywhere in its Latin form's list.
    void addAnywhere(const std::string& latin, std::uint32_t word, double score) {
        auto& list = table[latin];
        for (auto& candidate : list) {
            if (candidate.word == word) {
                candidate.score += score;
                return;
            }
        }
        list.push_back({word, score});
    }
    const auto& all() const { return table; }

private:
    std::unordered_map<std::string, std::vector<Tcandidate>> table;
};

struct Trow {
    double score;
    std::string latin;
    std::u16string persian;
    bool named; // a name or a word in -i
};

} // namespace

bool TbuilderSettings::set(std::string_view assignment) {
    const auto equals = assignment.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    const auto name = assignment.substr(0, equals);
    const std::string text(assignment.substr(equals + 1));
    double value = 0;
    try {
        std::size_t used = 0;
        value = std::stod(text, &used);
        if (used != text.size()) {
            return false;
        }
    } catch (const std::exception&) {
        return false;
    }
    const std::pair<std::string_view, double*> fields[] = {
        {"ipaDictionaryWeight", &ipaDictionaryWeight},
        {"wikipronWeight", &wikipronWeight},
        {"espeakWeight", &espeakWeight},
        {"verbMorphologyWeight", &verbMorphologyWeight},
        {"ezafeShare", &ezafeShare},
        {"ezafeWithHShare", &ezafeWithHShare},
        {"writtenOnlyWeight", &writtenOnlyWeight},
        {"unattestedVerbFormWeight", &unattestedVerbFormWeight},
        {"unattestedWordPrior", &unattestedWordPrior},
        {"unattestedCliticFormWeight", &unattestedCliticFormWeight},
        {"cliticBaseMinimumCount", &cliticBaseMinimumCount},
        {"signShare", &signShare},
        {"signMinimumScore", &signMinimumScore},
        {"apostropheLineWeight", &apostropheLineWeight},
        {"leastCandidateScore", &leastCandidateScore},
        {"nisbaShare", &nisbaShare},
        {"spokenPluralShare", &spokenPluralShare},
        {"attestedComposedWeight", &attestedComposedWeight},
        {"elisionShare", &elisionShare},
        {"namePrior", &namePrior},
        {"doubledSBetweenVowels", &habits.doubledSBetweenVowels},
        {"doubledS", &habits.doubledS},
        {"doubledConsonant", &habits.doubledConsonant},
        {"gForQ", &habits.gForQ},
        {"jForZh", &habits.jForZh},
        {"eForGlottalBeforeI", &habits.eForGlottalBeforeI},
        {"eForYBeforeI", &habits.eForYBeforeI},
    };
    for (const auto& [fieldName, field] : fields) {
        if (fieldName == name) {
            *field = value;
            return true;
        }
    }
    if (name == "maximumLines" && value >= 0) {
        maximumLines = static_cast<std::size_t>(value);
        return true;
    }
    if (name == "nameLines" && value >= 0) {
        nameLines = static_cast<std::size_t>(value);
        return true;
    }
    return false;
}

Tlexicon readLexicon(const std::filesystem::path& folder,
                     const std::filesystem::path& namesFolder) {
    Tlexicon lexicon;
    lexicon.spokenCounts = readFrequencyList(folder / "FrequencyWords_2018_fa_50k.txt");
    lexicon.writtenCounts = readWordsWithTags(folder / "hazm_words.dat", &lexicon.nouns,
                                              &lexicon.adjectives, &lexicon.uncounted);
    if (!namesFolder.empty()) {
        // Given names written in two words are one name (امیرعلی); a place
        // of two words (آذربایجان شرقی) is left out.
        lexicon.names = readPhpStringArrays(namesFolder / "Person.php",
                                            {"firstNameMale", "firstNameFemale", "lastName"}, true);
        for (auto& place : readPhpStringArrays(namesFolder / "Address.php", {"cityName"}, false)) {
            lexicon.names.push_back(std::move(place));
        }
    }
    lexicon.verbs = readVerbs(folder / "hazm_verbs.dat");
    lexicon.ipaDictionary = readIpaDictionary(folder / "ipa-dict_fa.txt");
    lexicon.wikipron = readWikipron(folder / "wikipron_fas_arab_narrow.tsv");
    lexicon.latinPersianPairs = readLatinPersianPairs(folder / "elektito_f2p-dict.txt");
    return lexicon;
}

std::u16string ruleConversion(std::string_view latin) {
    std::u16string result = convertLatinWordByRules(ascii(latin));
    for (std::size_t k = 0; k < farsiSigns.size(); ++k) {
        std::replace(result.begin(), result.end(), latinSigns[k], farsiSigns[k]);
    }
    return result;
}

TbuiltDictionary buildDictionary(const Tlexicon& lexicon, TespeakPronouncer& pronouncer,
                                 const TbuilderSettings& settings) {
    auto phonemesOf = [&](const std::u16string& word) -> std::optional<std::string> {
        const auto& ipa = pronouncer.ipa(word);
        if (ipa.empty()) {
            return std::nullopt;
        }
        return phonemesFromIpa(ipa, true);
    };

    pronouncer.pronounce(stemProbeWords(lexicon.verbs));
    const TverbForms verbForms = conjugatedVerbForms(lexicon.verbs, phonemesOf);

    // The vocabulary, in a fixed order so that equal scores always break alike.
    std::unordered_set<std::u16string> vocabularySet;
    for (const auto& [word, count] : lexicon.spokenCounts) vocabularySet.insert(word);
    for (const auto& [word, count] : lexicon.writtenCounts) vocabularySet.insert(word);
    for (const auto& [word, ipas] : lexicon.ipaDictionary) vocabularySet.insert(word);
    for (const auto& [word, ipas] : lexicon.wikipron) vocabularySet.insert(word);
    for (const auto& [word, sounds] : verbForms.pronunciations) vocabularySet.insert(word);
    if (settings.namePrior > 0) {
        for (const auto& name : lexicon.names)
            vocabularySet.insert(name);
    }
    std::vector<std::u16string> words(vocabularySet.begin(), vocabularySet.end());
    std::sort(words.begin(), words.end());
    pronouncer.pronounce(words);

    // Priors.
    const auto total = [](const TwordCounts& counts) {
        double sum = 0;
        for (const auto& [word, count] : counts) sum += count;
        return sum;
    };
    const double spokenTotal = total(lexicon.spokenCounts);
    const double writtenTotal = total(lexicon.writtenCounts);
    // A name that no list has gets namePrior.
    const std::unordered_set<std::u16string> names(lexicon.names.begin(), lexicon.names.end());
    auto listPriorOf = [&](const std::u16string& word) {
        if (const auto it = lexicon.spokenCounts.find(word); it != lexicon.spokenCounts.end()) {
            return it->second / spokenTotal;
        }
        if (const auto it = lexicon.writtenCounts.find(word); it != lexicon.writtenCounts.end()) {
            return settings.writtenOnlyWeight * it->second / writtenTotal;
        }
        return names.contains(word) ? settings.namePrior : 0.;
    };
    std::vector<double> verbFrequency(lexicon.verbs.size(), 0.);
    for (const auto& [form, verb] : verbForms.verbOfForm) {
        if (const auto it = lexicon.spokenCounts.find(form); it != lexicon.spokenCounts.end()) {
            verbFrequency[verb] += it->second;
        }
    }

    // Pronunciations composed from stems or bases and affixes: the verb
    // forms, the frequent words with a clitic, and the -i and -aa forms. A
    // form no list has joins the vocabulary with a share of its base's prior.
    std::unordered_map<std::u16string, std::map<std::string, double>> composed =
        verbForms.pronunciations;
    std::unordered_map<std::u16string, double> cliticPrior;
    // The least prior of an -i or -aa form that a list has: what its base gives.
    std::unordered_map<std::u16string, double> derivedPrior;
    // The names, their -i forms and the -i forms that the written list holds
    // without a count, which have places of their own in the file.
    std::unordered_set<std::u16string> namesAndNisbas(lexicon.names.begin(), lexicon.names.end());
    // So do the nouns and adjectives in -i after a vowel (طباطبایی, رضایی).
    for (const auto* tagged : {&lexicon.nouns, &lexicon.adjectives}) {
        for (const auto& word : *tagged) {
            if (word.ends_with(u"ایی") || word.ends_with(u"ویی") || word.ends_with(u"ئی")) {
                namesAndNisbas.insert(word);
            }
        }
    }
    const auto attested = [&](const std::u16string& word) {
        return lexicon.spokenCounts.contains(word) || lexicon.writtenCounts.contains(word);
    };
    const auto phonemesOfBase = [&](const std::u16string& base) {
        std::optional<std::string> phonemes;
        if (const auto it = lexicon.ipaDictionary.find(base); it != lexicon.ipaDictionary.end()) {
            phonemes = phonemesFromIpa(it->second.front(), false);
        }
        return phonemes ? phonemes : phonemesOf(base);
    };
    const auto addComposed = [&](const std::string& basePhonemes, const std::u16string& form,
                                 const TcliticForm& derived, double basePrior,
                                 bool atLeastBasePrior) {
        double weight = 1.0;
        if (attested(form)) {
            // Its own pronunciations first for a clitic form; an -i or -aa
            // form, which espeak-ng often misreads, gets the composed one too.
            if (!atLeastBasePrior || settings.attestedComposedWeight <= 0) {
                return;
            }
            double& prior = derivedPrior[form];
            prior =
                std::max(prior, settings.unattestedCliticFormWeight * derived.share * basePrior);
            weight = settings.attestedComposedWeight;
        } else {
            cliticPrior[form] += derived.share * basePrior;
            vocabularySet.insert(form);
        }
        auto& pronunciations = composed[form];
        double& full = pronunciations[derived.phonemes];
        full = std::max(full, weight);
        if (settings.elisionShare > 0) {
            const auto ending = std::string_view(derived.phonemes).substr(basePhonemes.size());
            if (const auto elided = withElidedLastVowel(basePhonemes, ending)) {
                double& short_ = pronunciations[*elided];
                short_ = std::max(short_, weight * settings.elisionShare);
            }
        }
    };
    for (const auto& [base, count] : lexicon.spokenCounts) {
        if (count < settings.cliticBaseMinimumCount) {
            continue;
        }
        const auto phonemes = phonemesOfBase(base);
        if (!phonemes) {
            continue;
        }
        for (const auto& [form, clitic] : cliticForms(base, *phonemes)) {
            addComposed(*phonemes, form, clitic, count / spokenTotal, false);
        }
    }
    if (settings.nisbaShare > 0 || settings.spokenPluralShare > 0) {
        std::vector<std::u16string> bases(lexicon.nouns.begin(), lexicon.nouns.end());
        bases.insert(bases.end(), lexicon.adjectives.begin(), lexicon.adjectives.end());
        if (settings.namePrior > 0) {
            bases.insert(bases.end(), lexicon.names.begin(), lexicon.names.end());
        }
        std::sort(bases.begin(), bases.end());
        bases.erase(std::unique(bases.begin(), bases.end()), bases.end());
        for (const auto& base : bases) {
            const auto phonemes = phonemesOfBase(base);
            if (!phonemes) {
                continue;
            }
            const double prior = listPriorOf(base);
            if (auto nisba = nisbaForm(base, *phonemes); nisba && settings.nisbaShare > 0) {
                nisba->second.share = settings.nisbaShare;
                // One of a name, or one that the written list knows without a
                // count, is a surname or adjective as likely as a name.
                if (names.contains(base) || lexicon.uncounted.contains(nisba->first)) {
                    double& least = derivedPrior[nisba->first];
                    least = std::max(least, settings.namePrior);
                    namesAndNisbas.insert(nisba->first);
                }
                addComposed(*phonemes, nisba->first, nisba->second, prior, true);
            }
            if (auto plural = spokenPluralForm(base, *phonemes);
                plural && settings.spokenPluralShare > 0 && lexicon.nouns.contains(base)) {
                plural->second.share = settings.spokenPluralShare;
                addComposed(*phonemes, plural->first, plural->second, prior, true);
            }
        }
    }
    words.assign(vocabularySet.begin(), vocabularySet.end());
    std::sort(words.begin(), words.end());

    auto priorOf = [&](const std::u16string& word) {
        double least = listPriorOf(word);
        if (const auto it = derivedPrior.find(word); it != derivedPrior.end()) {
            least = std::max(least, it->second);
        }
        if (attested(word)) {
            return least;
        }
        double prior = std::max(least, settings.unattestedWordPrior);
        if (const auto it = verbForms.verbOfForm.find(word); it != verbForms.verbOfForm.end()) {
            prior += settings.unattestedVerbFormWeight * verbFrequency[it->second] / spokenTotal;
        }
        if (const auto it = cliticPrior.find(word); it != cliticPrior.end()) {
            prior += settings.unattestedCliticFormWeight * it->second;
        }
        return prior;
    };
    std::vector<double> priors(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        priors[i] = priorOf(words[i]);
    }

    TbuiltDictionary result;
    TcandidateTable candidates;
    for (std::uint32_t w = 0; w < words.size(); ++w) {
        const auto& word = words[w];
        // A letter alone is pronounced by its name ("te", "alef"), which is no
        // spelling of it; only the conjunction و is a word of one letter, and
        // it takes no ezafe.
        if (word.size() == 1 && word != conjunctionVav) {
            continue;
        }
        const bool takesEzafe = word.size() > 1;
        // The ezafe after a dropped last vowel, for the words of the lists.
        const double elidedEzafeShare =
            takesEzafe && attested(word) ? settings.ezafeShare * settings.elisionShare : 0;
        std::vector<std::pair<double, Tspellings>> sources;
        auto addLexiconSource = [&](const Tpronunciations& lexiconPronunciations, double weight) {
            const auto it = lexiconPronunciations.find(word);
            if (it == lexiconPronunciations.end()) {
                return;
            }
            const auto all = distinctPhonemes(it->second, false);
            if (all.empty()) {
                return;
            }
            Tspellings spellings;
            for (const auto& phonemes : all) {
                addSpellings(spellings, word, phonemes, 1.0 / static_cast<double>(all.size()),
                             settings.habits, elidedEzafeShare);
            }
            sources.emplace_back(weight, std::move(spellings));
        };
        addLexiconSource(lexicon.ipaDictionary, settings.ipaDictionaryWeight);
        addLexiconSource(lexicon.wikipron, settings.wikipronWeight);
        if (const auto& ipa = pronouncer.ipa(word); !ipa.empty()) {
            std::vector<std::string> all = distinctPhonemes({ipa}, true);
            // espeak-ng reads the possessive -esh and -et as -ash and -at.
            if (!all.empty()) {
                const std::string& p = all.front();
                const std::size_t n = p.size();
                const bool suffix =
                    n >= 3 && p[n - 2] == 'a' && (p[n - 1] == 'S' || p[n - 1] == 't') &&
                    !isVowelPhoneme(p[n - 3]) && (word.back() == u'ش' || word.back() == u'ت');
                const auto stem = word.substr(0, word.size() - 1);
                if (suffix && (lexicon.spokenCounts.contains(stem) || lexicon.writtenCounts.contains(stem))) {
                    std::string other = p.substr(0, n - 2) + 'e' + p[n - 1];
                    if (std::find(all.begin(), all.end(), other) == all.end()) {
                        all.push_back(std::move(other));
                    }
                }
            }
            if (!all.empty()) {
                Tspellings spellings;
                for (const auto& phonemes : all) {
                    addSpellings(spellings, word, phonemes, 1.0 / static_cast<double>(all.size()),
                                 settings.habits, elidedEzafeShare);
                }
                sources.emplace_back(settings.espeakWeight, std::move(spellings));
            }
        }
        if (const auto it = composed.find(word); it != composed.end()) {
            double sum = 0;
            for (const auto& [phonemes, weight] : it->second) sum += weight;
            Tspellings spellings;
            for (const auto& [phonemes, weight] : it->second) {
                addSpellings(spellings, word, phonemes, weight / sum, settings.habits, 0);
            }
            sources.emplace_back(settings.verbMorphologyWeight, std::move(spellings));
        }
        if (sources.empty()) {
            continue;
        }
        ++result.words;
        double weightSum = 0;
        for (const auto& [weight, spellings] : sources) weightSum += weight;
        for (const auto& [weight, spellings] : sources) {
            const double factor = priors[w] * weight / weightSum;
            for (const auto& [key, share] : spellings) {
                const auto& [latin, ezafe] = key;
                if (!isLookupForm(latin)) {
                    continue;
                }
                // Scores far below the last line kept cannot make a line.
                auto add = [&](const std::string& form, double score) {
                    if (score >= settings.leastCandidateScore) {
                        candidates.add(form, w, score);
                    }
                };
                const double score = factor * share;
                add(latin, score);
                if (!takesEzafe || ezafe == Tezafe::none) {
                    continue;
                }
                if (ezafe == Tezafe::afterVowel) {
                    add(latin + "ye", score * settings.ezafeShare);
                } else {
                    add(latin + "e", score * settings.ezafeShare);
                    add(latin + "eh", score * settings.ezafeShare * settings.ezafeWithHShare);
                }
            }
        }
    }
    // Pairs of a Finglish list: mostly names and loanwords, with a small score
    // so that any pronounced word wins over them.
    std::unordered_map<std::u16string, std::uint32_t> indexOfWord;
    for (std::uint32_t w = 0; w < words.size(); ++w) {
        indexOfWord.emplace(words[w], w);
    }
    for (const auto& [latin, persian] : lexicon.latinPersianPairs) {
        if (!isLookupForm(latin)) {
            continue;
        }
        auto [it, added] = indexOfWord.try_emplace(persian, static_cast<std::uint32_t>(words.size()));
        if (added) {
            words.push_back(persian);
            priors.push_back(0.);
        }
        candidates.addAnywhere(latin, it->second, 1e-6);
    }
    result.latinForms = candidates.all().size();

    // The best word of each Latin form, and lines for it followed by a sign.
    std::vector<Trow> rows;
    rows.reserve(candidates.all().size() * 2);
    for (const auto& [latin, list] : candidates.all()) {
        const Tcandidate* best = &list.front();
        for (const auto& candidate : list) {
            if (candidate.score > best->score ||
                (candidate.score == best->score && words[candidate.word] < words[best->word])) {
                best = &candidate;
            }
        }
        const auto& persian = words[best->word];
        const bool apostropheForGlottalLetter =
            latin.find('\'') != std::string::npos &&
            std::any_of(persian.begin(), persian.end(), isGlottalLetter);
        const double rank =
            apostropheForGlottalLetter ? best->score * settings.apostropheLineWeight : best->score;
        rows.push_back({rank, latin, persian, namesAndNisbas.contains(persian)});
        if (best->score > settings.signMinimumScore) {
            const double score = rank * settings.signShare;
            rows.push_back({score, latin + "?", persian + u"؟", false});
            rows.push_back({score, latin + ",", persian + u"،", false});
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Trow& a, const Trow& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.latin < b.latin;
    });

    result.entries.push_back({std::string(ezafeParticle), std::u16string(kasra), 1.});
    // Lines by rank; the last nameLines places go to the names and words in
    // -i that rank too low (surnames and place adjectives are rare in both
    // frequency lists, not in what people write).
    const std::size_t rankedLines =
        settings.maximumLines - std::min(settings.nameLines, settings.maximumLines);
    auto take = [&](Trow& row) {
        if (row.latin == ezafeParticle) {
            return;
        }
        // A line that gives what the rules give anyway is left out; the rules'
        // ezafe "eye" -> heh with hamza counts as the same word.
        std::u16string byRules = ruleConversion(row.latin);
        std::erase(byRules, hamzaAbove);
        if (byRules != row.persian) {
            result.entries.push_back({std::move(row.latin), std::move(row.persian), row.score});
        }
    };
    std::size_t next = 0;
    for (; next < rows.size() && result.entries.size() < rankedLines; ++next) {
        take(rows[next]);
    }
    for (; next < rows.size() && result.entries.size() < settings.maximumLines; ++next) {
        if (rows[next].named) {
            take(rows[next]);
        }
    }
    for (const auto& entry : result.entries) {
        result.lowestScore = std::min(result.lowestScore, entry.score);
    }
    std::sort(result.entries.begin(), result.entries.end(),
              [](const auto& a, const auto& b) { return a.latin < b.latin; });

    // Homophones: the frequent words and every word the dictionary gives,
    // under their folding key, most likely first.
    std::unordered_map<std::u16string, double> homophoneWords;
    for (std::uint32_t w = 0; w < words.size(); ++w) {
        if (lexicon.spokenCounts.contains(words[w]) || lexicon.writtenCounts.contains(words[w])) {
            homophoneWords.emplace(words[w], priors[w]);
        }
    }
    for (const auto& entry : result.entries) {
        std::u16string word = entry.persian;
        if (!word.empty() && !isPersianLetter(word.back())) {
            word.pop_back();
        }
        if (!word.empty() && std::all_of(word.begin(), word.end(), isPersianLetter)) {
            const auto it = indexOfWord.find(word);
            homophoneWords.emplace(word, it == indexOfWord.end() ? 0. : priors[it->second]);
        }
    }
    std::map<std::u16string, std::vector<std::pair<double, std::u16string>>> byKey;
    for (const auto& [word, prior] : homophoneWords) {
        const auto key = hashKeyFromFarsiWord(word);
        if (!key.empty()) {
            byKey[key].emplace_back(prior, word);
        }
    }
    for (auto& [key, list] : byKey) {
        if (list.size() < 2) {
            continue;
        }
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            if (a.first != b.first) return a.first > b.first;
            return a.second < b.second;
        });
        std::u16string line = key + u"=";
        for (std::size_t i = 0; i < list.size(); ++i) {
            line += (i == 0 ? u"" : u",") + list[i].second;
        }
        result.hashLines.push_back(std::move(line));
    }
    return result;
}

TwordList combinedFileLines(const TbuiltDictionary& dictionary) {
    TwordList list;
    for (const auto& entry : dictionary.entries) {
        list.Add(scrambleDictionaryWord(ascii(entry.latin)) + u"=" +
                 scrambleDictionaryWord(entry.persian));
    }
    return list;
}

TwordList hashFileLines(const TbuiltDictionary& dictionary) {
    TwordList list;
    for (const auto& line : dictionary.hashLines) {
        list.Add(line);
    }
    return list;
}

} // namespace tolvirak::dictionary
