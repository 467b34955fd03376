/*
 * Builds the written and phoneme forms of a Persian word with an ending attached, choosing the
 * endings from the word's last phoneme together with its last letter. cliticForms draws from one
 * of three fixed tables of possessive, plural, indefinite and object endings. nisbaForm and
 * spokenPluralForm each give a single -i or -aa form. withElidedLastVowel gives an alternative
 * pronunciation with the base's last short vowel dropped. Each form carries its base word and a
 * share, a fraction of the base's prior.
 */
#include "tools/dictionaryBuilder/nounForms.h"

#include "tools/dictionaryBuilder/phonemes.h"

#include <array>

namespace tolvirak::dictionary {

namespace {

// One ending: its written letters, the phonemes appended to the base's phonemes, and the share of
// the base's prior that the resulting form takes.
struct Tclitic {
    std::u16string_view letters;
    std::string_view sounds;
    double share;
};

// After a consonant (ketaab-am).
constexpr std::array afterConsonant{
    Tclitic{u"م", "am", .02},      Tclitic{u"ت", "et", .02},      Tclitic{u"ش", "eS", .02},
    Tclitic{u"مون", "emun", .01},  Tclitic{u"تون", "etun", .01},  Tclitic{u"شون", "eSun", .01},
    Tclitic{u"مان", "emAn", .005}, Tclitic{u"تان", "etAn", .005}, Tclitic{u"شان", "eSAn", .005},
    Tclitic{u"ها", "hA", .02},     Tclitic{u"ا", "A", .01},       Tclitic{u"ی", "i", .02},
    Tclitic{u"و", "o", .01},       Tclitic{u"هام", "hAm", .003},  Tclitic{u"هات", "hAt", .003},
    Tclitic{u"هاش", "hAS", .003},  Tclitic{u"هامون", "hAmun", .002},
    Tclitic{u"هاشون", "hASun", .002}, Tclitic{u"هایی", "hAyi", .003}};
// After a silent final heh (khaane-am: خانهام).
constexpr std::array afterHeh{
    Tclitic{u"ام", "am", .02},     Tclitic{u"ات", "at", .01},     Tclitic{u"اش", "aS", .02},
    Tclitic{u"مون", "mun", .01},   Tclitic{u"تون", "tun", .01},   Tclitic{u"شون", "Sun", .01},
    Tclitic{u"مان", "mAn", .005},  Tclitic{u"تان", "tAn", .005},  Tclitic{u"شان", "SAn", .005},
    Tclitic{u"ها", "hA", .02},     Tclitic{u"ای", "i", .02},      Tclitic{u"هاش", "hAS", .003},
    Tclitic{u"هایی", "hAyi", .003}};
// After a long vowel written with a letter (baabaa-m, zendegi-m).
constexpr std::array afterVowelLetter{
    Tclitic{u"م", "m", .02},       Tclitic{u"ت", "t", .02},       Tclitic{u"ش", "S", .02},
    Tclitic{u"مون", "mun", .01},   Tclitic{u"تون", "tun", .01},   Tclitic{u"شون", "Sun", .01},
    Tclitic{u"مان", "mAn", .005},  Tclitic{u"تان", "tAn", .005},  Tclitic{u"شان", "SAn", .005},
    Tclitic{u"ها", "hA", .02},     Tclitic{u"رو", "ro", .01},     Tclitic{u"هاش", "hAS", .003}};
// The indefinite after a or u: yi (jaa-yi: جایی).
constexpr Tclitic indefiniteAfterAOrU{u"یی", "yi", .02};

} // namespace

std::unordered_map<std::u16string, TcliticForm> cliticForms(const std::u16string& word,
                                                            const std::string& phonemes) {
    std::unordered_map<std::u16string, TcliticForm> forms;
    // A lone letter, or a word with no pronunciation, gets no forms.
    if (word.size() < 2 || phonemes.empty()) {
        return forms;
    }
    // Keys each form by its written spelling. When that spelling is already present, the entry is
    // replaced only if the new share is strictly larger.
    auto add = [&](const Tclitic& clitic) {
        TcliticForm form{word, phonemes + std::string(clitic.sounds), clitic.share};
        const auto [it, added] = forms.try_emplace(word + std::u16string(clitic.letters), form);
        if (!added && it->second.share < clitic.share) {
            it->second = form;
        }
    };
    const char last = phonemes.back();
    const char16_t lastLetter = word.back();
    // The table is chosen by the final sound and the final letter together. Example: کتاب with
    // ketAb ends in the consonant b, so afterConsonant gives کتابم as ketAbam with share .02. A
    // word ending in a vowel that fits neither later branch, such as a final o, B or short a, gets
    // no forms.
    if (!isVowelPhoneme(last)) {
        for (const auto& clitic : afterConsonant) add(clitic);
    } else if (last == 'e' && lastLetter == u'ه') {
        for (const auto& clitic : afterHeh) add(clitic);
    } else if ((last == 'A' || last == 'u' || last == 'i') &&
               (lastLetter == u'ا' || lastLetter == u'و' || lastLetter == u'ی')) {
        for (const auto& clitic : afterVowelLetter) add(clitic);
        // After a final i, only the indefinite یی is withheld; the rest of afterVowelLetter still
        // applies.
        if (last != 'i') {
            add(indefiniteAfterAOrU);
        }
    }
    return forms;
}

std::optional<std::pair<std::u16string, TcliticForm>> nisbaForm(const std::u16string& word,
                                                                const std::string& phonemes) {
    if (word.size() < 2 || phonemes.empty()) {
        return std::nullopt;
    }
    const char last = phonemes.back();
    const char16_t lastLetter = word.back();
    // The share is 1 in every branch, leaving the caller to scale it. Example: تهران with tehrAn
    // ends in a consonant and gives تهرانی as tehrAni.
    if (!isVowelPhoneme(last)) {
        return std::pair{word + u"ی", TcliticForm{word, phonemes + "i", 1.}};
    }
    // Accepts B and o as well as A and u, provided the word is written with a final ا or و. A
    // final i, an e without ه, a short a and any other letter all reach nullopt.
    if ((last == 'A' || last == 'B' || last == 'u' || last == 'o') &&
        (lastLetter == u'ا' || lastLetter == u'و')) {
        return std::pair{word + u"یی", TcliticForm{word, phonemes + "yi", 1.}};
    }
    if (last == 'e' && lastLetter == u'ه') {
        return std::pair{word + u"ای", TcliticForm{word, phonemes + "i", 1.}};
    }
    return std::nullopt;
}

std::optional<std::pair<std::u16string, TcliticForm>>
spokenPluralForm(const std::u16string& word, const std::string& phonemes) {
    // Only a base whose pronunciation ends in a consonant takes the -aa plural. Example: کتاب with
    // ketAb gives کتابا as ketAbA.
    if (word.size() < 2 || phonemes.empty() || isVowelPhoneme(phonemes.back())) {
        return std::nullopt;
    }
    return std::pair{word + u"ا", TcliticForm{word, phonemes + "A", 1.}};
}

std::optional<std::string> withElidedLastVowel(const std::string& basePhonemes,
                                               std::string_view ending) {
    const std::size_t n = basePhonemes.size();
    // Fewer than three phonemes leave no room for a consonant-vowel-consonant tail, and an empty
    // ending or one starting with a consonant never elides.
    if (n < 3 || ending.empty() || !isVowelPhoneme(ending.front())) {
        return std::nullopt;
    }
    const char vowel = basePhonemes[n - 2];
    const char before = basePhonemes[n - 3];
    const char after = basePhonemes[n - 1];
    // Only the short vowels a, e and o are dropped, and the sounds on both sides must be
    // consonants other than the glottal stop. So sa?ar and ketAb give nullopt.
    if ((vowel != 'a' && vowel != 'e' && vowel != 'o') || isVowelPhoneme(before) ||
        isVowelPhoneme(after) || before == '?' || after == '?') {
        return std::nullopt;
    }
    // Example: nazar with e has n = 5 and the vowel a at index 3 between z and r. The result is
    // naz + r + e, which is nazre.
    return basePhonemes.substr(0, n - 2) + after + std::string(ending);
}

} // namespace tolvirak::dictionary
