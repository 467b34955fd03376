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

// Spellings of one pronunciation source of a word, keyed by Latin form and
// whether the pronunciation ends in a vowel (which decides the ezafe form).
using Tspellings = std::map<std::pair<std::string, bool>, double>;

void addSpellings(Tspellings& spellings, const std::u16string& word, const std::string& phonemes,
                  double weight) {
    if (phonemes.empty()) {
        return;
    }
    const bool vowelFinal = isVowelPhoneme(phonemes.back());
    for (const auto& [latin, share] :
         latinSpellingsOfPhonemes(withWrittenGlottalStops(word, phonemes))) {
        spellings[{latin, vowelFinal}] += share * weight;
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
    return false;
}

Tlexicon readLexicon(const std::filesystem::path& folder) {
    Tlexicon lexicon;
    lexicon.spokenCounts = readFrequencyList(folder / "FrequencyWords_2018_fa_50k.txt");
    lexicon.writtenCounts = readWordsWithTags(folder / "hazm_words.dat");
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
    std::vector<double> verbFrequency(lexicon.verbs.size(), 0.);
    for (const auto& [form, verb] : verbForms.verbOfForm) {
        if (const auto it = lexicon.spokenCounts.find(form); it != lexicon.spokenCounts.end()) {
            verbFrequency[verb] += it->second;
        }
    }

    // Pronunciations composed from stems or bases and affixes: the verb
    // forms, and the frequent words with a clitic. A clitic form no list has
    // joins the vocabulary with a share of its base's prior.
    std::unordered_map<std::u16string, std::map<std::string, double>> composed =
        verbForms.pronunciations;
    std::unordered_map<std::u16string, double> cliticPrior;
    for (const auto& [base, count] : lexicon.spokenCounts) {
        if (count < settings.cliticBaseMinimumCount) {
            continue;
        }
        std::optional<std::string> phonemes;
        if (const auto it = lexicon.ipaDictionary.find(base); it != lexicon.ipaDictionary.end()) {
            phonemes = phonemesFromIpa(it->second.front(), false);
        }
        if (!phonemes) {
            phonemes = phonemesOf(base);
        }
        if (!phonemes) {
            continue;
        }
        for (const auto& [form, clitic] : cliticForms(base, *phonemes)) {
            if (lexicon.spokenCounts.contains(form) || lexicon.writtenCounts.contains(form)) {
                continue; // its own pronunciations are the better ones
            }
            double& weight = composed[form][clitic.phonemes];
            weight = std::max(weight, 1.0);
            cliticPrior[form] += clitic.share * count / spokenTotal;
            vocabularySet.insert(form);
        }
    }
    words.assign(vocabularySet.begin(), vocabularySet.end());
    std::sort(words.begin(), words.end());

    auto priorOf = [&](const std::u16string& word) {
        if (const auto it = lexicon.spokenCounts.find(word); it != lexicon.spokenCounts.end()) {
            return it->second / spokenTotal;
        }
        if (const auto it = lexicon.writtenCounts.find(word); it != lexicon.writtenCounts.end()) {
            return settings.writtenOnlyWeight * it->second / writtenTotal;
        }
        double prior = settings.unattestedWordPrior;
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
                addSpellings(spellings, word, phonemes, 1.0 / static_cast<double>(all.size()));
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
                    addSpellings(spellings, word, phonemes, 1.0 / static_cast<double>(all.size()));
                }
                sources.emplace_back(settings.espeakWeight, std::move(spellings));
            }
        }
        if (const auto it = composed.find(word); it != composed.end()) {
            double sum = 0;
            for (const auto& [phonemes, weight] : it->second) sum += weight;
            Tspellings spellings;
            for (const auto& [phonemes, weight] : it->second) {
                addSpellings(spellings, word, phonemes, weight / sum);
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
                const auto& [latin, vowelFinal] = key;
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
                if (vowelFinal) {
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
        rows.push_back({rank, latin, persian});
        if (best->score > settings.signMinimumScore) {
            const double score = rank * settings.signShare;
            rows.push_back({score, latin + "?", persian + u"\u061F"});
            rows.push_back({score, latin + ",", persian + u"\u060C"});
        }
    }
    std::sort(rows.begin(), rows.end(), [](const Trow& a, const Trow& b) {
        if (a.score != b.score) return a.score > b.score;
        return a.latin < b.latin;
    });

    result.entries.push_back({std::string(ezafeParticle), std::u16string(kasra), 1.});
    for (auto& row : rows) {
        if (result.entries.size() >= settings.maximumLines) {
            break;
        }
        if (row.latin == ezafeParticle) {
            continue;
        }
        // A line that gives what the rules give anyway is left out; the rules'
        // ezafe "eye" -> heh with hamza counts as the same word.
        std::u16string byRules = ruleConversion(row.latin);
        std::erase(byRules, hamzaAbove);
        if (byRules == row.persian) {
            continue;
        }
        result.entries.push_back({std::move(row.latin), std::move(row.persian), row.score});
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
