/*
 * Builds each verb's conjugated spellings, with their phoneme strings and weights. The stems'
 * sounds come from the caller's pronounce function, applied to the same probe words that
 * stemProbeWords lists (stem plus ن, and می plus stem plus م); the affix sounds are then cut off.
 * The prefix lists from presentPrefixed and subjunctivePrefixed are combined with the ending
 * tables for each stem. Every product goes through one TformCollector into TverbForms. A verb
 * whose present stem appears in colloquialStems also gets colloquial forms, whether or not its
 * probe words were pronounced.
 */
#include "tools/dictionaryBuilder/verbForms.h"

#include "tools/dictionaryBuilder/phonemes.h"

#include <algorithm>
#include <array>

namespace tolvirak::dictionary {

namespace {

// An ending's letters, as written joined after the stem, with the phonemes they add; an empty pair
// is the ending that adds nothing.
struct Tending {
    std::u16string_view letters;
    std::string_view sounds;
};

constexpr std::array presentEndings{
    Tending{u"م", "am"},  Tending{u"ی", "i"},   Tending{u"د", "ad"},
    Tending{u"ه", "e"},   Tending{u"یم", "im"}, Tending{u"ید", "id"},
    Tending{u"ین", "in"}, Tending{u"ند", "and"}, Tending{u"ن", "an"}};
// Unlike the present endings, these have an empty third person singular and no ه ending.
constexpr std::array pastEndings{Tending{u"م", "am"},   Tending{u"ی", "i"},  Tending{u"", ""},
                                 Tending{u"یم", "im"},  Tending{u"ید", "id"}, Tending{u"ین", "in"},
                                 Tending{u"ند", "and"}, Tending{u"ن", "an"}};
// These are written after the participle's ه: a perfect form is stem plus ه plus one of these.
constexpr std::array perfectEndings{Tending{u"ام", "am"}, Tending{u"ای", "i"},
                                    Tending{u"ایم", "im"}, Tending{u"اید", "id"},
                                    Tending{u"اند", "and"}};
// The colloquial endings, and those after a colloquial stem ending in a vowel (mikhaa-m).
constexpr std::array colloquialEndings{Tending{u"م", "am"},  Tending{u"ی", "i"},
                                       Tending{u"ه", "e"},   Tending{u"یم", "im"},
                                       Tending{u"ین", "in"}, Tending{u"ن", "an"},
                                       Tending{u"", ""}};
// Used instead of colloquialEndings when the colloquial stem's sounds end in a vowel. The ending
// loses its own vowel or gains a y: خوا xA plus م gives mixAm after mi-. This table has no empty
// ending.
constexpr std::array colloquialEndingsAfterVowel{Tending{u"م", "m"},   Tending{u"ی", "y"},
                                                 Tending{u"د", "d"},   Tending{u"یم", "yim"},
                                                 Tending{u"ین", "yin"}, Tending{u"ن", "n"}};

// Pairs a formal present stem with a colloquial spelling and its sounds. A formal stem may appear
// more than once (خواه, گذار), and each entry adds its own spelling.
struct TcolloquialStem {
    std::u16string_view formal;
    std::u16string_view letters;
    std::string_view sounds;
};
constexpr std::array colloquialStems{
    TcolloquialStem{u"رو", u"ر", "r"},      TcolloquialStem{u"گو", u"گ", "g"},
    TcolloquialStem{u"گوی", u"گ", "g"},     TcolloquialStem{u"شو", u"ش", "S"},
    TcolloquialStem{u"ده", u"د", "d"},      TcolloquialStem{u"خواه", u"خوا", "xA"},
    TcolloquialStem{u"خواه", u"خا", "xA"},  TcolloquialStem{u"آ", u"ا", "A"},
    TcolloquialStem{u"آی", u"ا", "A"},      TcolloquialStem{u"توان", u"تون", "tun"},
    TcolloquialStem{u"دان", u"دون", "dun"}, TcolloquialStem{u"مان", u"مون", "mun"},
    TcolloquialStem{u"نشین", u"شین", "Sin"}, TcolloquialStem{u"گذار", u"ذار", "zAr"},
    TcolloquialStem{u"گذار", u"زار", "zAr"}, TcolloquialStem{u"آور", u"ار", "Ar"}};

// Present stems that take no be- prefix (baasham, not bebaasham).
bool takesNoBe(std::u16string_view stem) {
    // Only exact stems match. For these, subjunctivePrefixed returns the bare stem alone, with no
    // prefix and no negative.
    return stem == u"باش" || stem == u"دار" || stem == u"است" || stem == u"هست";
}

// Returns 0 when there is no vowel phoneme. The callers treat 0 like any vowel other than o and u,
// so they choose be-.
char firstVowel(std::string_view phonemes) {
    for (const char p : phonemes) {
        if (isVowelPhoneme(p)) {
            return p;
        }
    }
    return 0;
}

struct Tprefixed {
    std::u16string letters;
    std::string sounds;
    double weight;
};

// Gives the continuous bases (mi- and nemi-) at weight 1. A stem starting with madda also gets the
// same sounds spelled with a plain alef, at weight .5.
std::vector<Tprefixed> presentPrefixed(std::u16string_view stem, const std::string& sounds) {
    std::vector<Tprefixed> result{{u"می" + std::u16string(stem), "mi" + sounds, 1.},
                                  {u"نمی" + std::u16string(stem), "nemi" + sounds, 1.}};
    if (stem.starts_with(u"آ")) {
        // Also written with a plain alef after the prefix.
        const auto rest = std::u16string(stem.substr(1));
        result.push_back({u"میا" + rest, "mi" + sounds, .5});
        result.push_back({u"نمیا" + rest, "nemi" + sounds, .5});
    }
    return result;
}

// Bases for the subjunctive and the imperative. Stems starting with madda or plain alef drop that
// letter and take biy-/niy- in the sounds. Other stems take na-, and be- or bo- by their first
// vowel: sounds kon give bokon at .7 and bekon at .3, while a first vowel a or e gives only be- at
// 1.
std::vector<Tprefixed> subjunctivePrefixed(std::u16string_view stem, const std::string& sounds) {
    const auto whole = std::u16string(stem);
    if (takesNoBe(stem)) {
        return {{whole, sounds, 1.}};
    }
    if (stem.starts_with(u"آ")) {
        const auto rest = std::u16string(stem.substr(1));
        return {{u"بیا" + rest, "biy" + sounds, 1.}, {u"نیا" + rest, "niy" + sounds, 1.}};
    }
    if (stem.starts_with(u"ا")) {
        const auto rest = std::u16string(stem.substr(1));
        return {{u"بی" + rest, "biy" + sounds, 1.}, {u"نی" + rest, "niy" + sounds, 1.}};
    }
    std::vector<Tprefixed> result{{u"ن" + whole, "na" + sounds, 1.}};
    const char vowel = firstVowel(sounds);
    if (vowel == 'o' || vowel == 'u') {
        result.push_back({u"ب" + whole, "bo" + sounds, .7});
        result.push_back({u"ب" + whole, "be" + sounds, .3});
    } else {
        result.push_back({u"ب" + whole, "be" + sounds, 1.});
    }
    return result;
}

class TformCollector {
public:
    explicit TformCollector(TverbForms& forms) : forms(forms) {}
    void add(const std::u16string& letters, const std::string& sounds, double weight,
             std::size_t verb) {
        // operator[] makes a zero entry for a new pair, so the max keeps the highest weight
        // offered for a spelling and pronunciation across all verbs and bases. try_emplace keeps
        // the first verb that produced the spelling.
        double& stored = forms.pronunciations[letters][sounds];
        stored = std::max(stored, weight);
        forms.verbOfForm.try_emplace(letters, verb);
    }

private:
    TverbForms& forms;
};

bool endsWith(std::string_view text, std::string_view end) { return text.ends_with(end); }

} // namespace

// Lists, in verb order, the infinitive (past stem plus ن) and the first person singular present
// (می plus present stem plus م) for each verb, skipping empty stems. Duplicates are not removed.
std::vector<std::u16string> stemProbeWords(const std::vector<Tverb>& verbs) {
    std::vector<std::u16string> words;
    for (const auto& verb : verbs) {
        if (!verb.pastStem.empty()) {
            words.push_back(verb.pastStem + u"ن");
        }
        if (!verb.presentStem.empty()) {
            words.push_back(u"می" + verb.presentStem + u"م");
        }
    }
    return words;
}

TverbForms conjugatedVerbForms(
    const std::vector<Tverb>& verbs,
    const std::function<std::optional<std::string>(const std::u16string&)>& pronounce) {
    TverbForms forms;
    TformCollector collector(forms);
    for (std::size_t v = 0; v < verbs.size(); ++v) {
        const auto& past = verbs[v].pastStem;
        const auto& present = verbs[v].presentStem;
        std::optional<std::string> pastSounds;
        std::optional<std::string> presentSounds;
        if (!past.empty()) {
            // A missing pronunciation becomes an empty string, fails the checks and leaves the
            // past stem without sounds. For example, raftan yields raft, while a bare an is too
            // short and is dropped.
            const auto sounds = pronounce(past + u"ن").value_or("");
            if (sounds.size() > 2 && endsWith(sounds, "an")) {
                pastSounds = sounds.substr(0, sounds.size() - 2);
            }
        }
        if (!present.empty()) {
            const auto sounds = pronounce(u"می" + present + u"م").value_or("");
            // The result must be longer than mi plus am: miravam has size 7, and substr(2, 3)
            // gives the stem rav.
            if (sounds.size() > 4 && sounds.starts_with("mi") && endsWith(sounds, "am")) {
                std::string stem = sounds.substr(2, sounds.size() - 4);
                // The y of mi-gu-y-am belongs to the ending.
                const char16_t lastLetter = present.back();
                // Applies only to stems written ending in و or ا. For example, miguyam gives guy,
                // and since u before the y is a vowel, the stem becomes gu.
                if ((lastLetter == u'و' || lastLetter == u'ا') && stem.size() > 1 &&
                    stem.back() == 'y' && isVowelPhoneme(stem[stem.size() - 2])) {
                    stem.pop_back();
                }
                // A leading glottal stop is removed, so every prefix below joins the stem's sounds
                // directly.
                if (!stem.empty() && stem.front() == '?') {
                    stem.erase(0, 1);
                }
                if (!stem.empty()) {
                    presentSounds = stem;
                }
            }
        }
        if (pastSounds) {
            const auto& pt = *pastSounds;
            // A past stem with madda is negated as نیا plus the rest, sounded niy-. Any other past
            // stem takes ن, sounded na-.
            const bool madda = past.starts_with(u"آ");
            const Tprefixed negative = madda ? Tprefixed{u"نیا" + past.substr(1), "niy" + pt, 1.}
                                             : Tprefixed{u"ن" + past, "na" + pt, 1.};
            const std::vector<Tprefixed> pastBases{
                {past, pt, 1.}, {u"می" + past, "mi" + pt, 1.}, {u"نمی" + past, "nemi" + pt, 1.},
                negative};
            // Each of the four past bases takes all eight past endings; the empty ending gives the
            // bare form.
            for (const auto& base : pastBases) {
                for (const auto& ending : pastEndings) {
                    collector.add(base.letters + std::u16string(ending.letters),
                                  base.sounds + std::string(ending.sounds), base.weight, v);
                }
            }
            // Only the bare and the negative stems form the participle (ه, e), the infinitive (ن,
            // an) and the perfects built on the participle; no mi- forms of these are made.
            for (const auto& base : {Tprefixed{past, pt, 1.}, negative}) {
                collector.add(base.letters + u"ه", base.sounds + "e", 1., v);
                collector.add(base.letters + u"ن", base.sounds + "an", 1., v);
                for (const auto& ending : perfectEndings) {
                    collector.add(base.letters + u"ه" + std::u16string(ending.letters),
                                  base.sounds + "e" + std::string(ending.sounds), 1., v);
                }
            }
        }
        if (presentSounds) {
            const auto& rt = *presentSounds;
            const bool vowelFinal = !rt.empty() && isVowelPhoneme(rt.back());
            // For sounds gu and ending م am, endingOf gives letters یم and sounds yam. The ending
            // ی i keeps its single yeh and becomes yi.
            auto endingOf = [&](const Tending& ending) {
                if (!vowelFinal) {
                    return std::pair{std::u16string(ending.letters), std::string(ending.sounds)};
                }
                // After a vowel, a yeh joins stem and ending: mi-gu-y-am.
                std::u16string letters(ending.letters);
                if (!letters.empty() && letters.front() != u'ی') {
                    letters.insert(letters.begin(), u'ی');
                }
                return std::pair{letters, "y" + std::string(ending.sounds)};
            };
            // Indicative and subjunctive bases both take every present ending, each at its base
            // weight.
            auto bases = presentPrefixed(present, rt);
            const auto subjunctives = subjunctivePrefixed(present, rt);
            bases.insert(bases.end(), subjunctives.begin(), subjunctives.end());
            for (const auto& base : bases) {
                for (const auto& ending : presentEndings) {
                    const auto [letters, sounds] = endingOf(ending);
                    collector.add(base.letters + letters, base.sounds + sounds, base.weight, v);
                }
            }
            // The subjunctive bases alone are the singular imperative. With ید, or یید after a
            // vowel, they are the plural one.
            for (const auto& base : subjunctives) {
                collector.add(base.letters, base.sounds, base.weight, v);
                collector.add(base.letters + (vowelFinal ? u"یید" : u"ید"),
                              base.sounds + (vowelFinal ? "yid" : "id"), base.weight, v);
            }
        }
        // Runs for every verb whose present stem exactly equals an entry's formal stem. For
        // example, رو gives the bases mir, nemir, ber (r has no vowel, so be-) and nar, which then
        // yield miram and so on.
        for (const auto& colloquial : colloquialStems) {
            if (colloquial.formal != present) {
                continue;
            }
            const std::u16string letters(colloquial.letters);
            const std::string sounds(colloquial.sounds);
            const bool vowelFinal = isVowelPhoneme(sounds.back());
            std::vector<Tprefixed> bases{{u"می" + letters, "mi" + sounds, 1.},
                                         {u"نمی" + letters, "nemi" + sounds, 1.}};
            // Colloquial stems spelled with alef take بی/نی, sounded bi/ni, without the y that
            // formal alef stems get.
            if (letters.starts_with(u"ا")) {
                bases.push_back({u"بی" + letters, "bi" + sounds, 1.});
                bases.push_back({u"نی" + letters, "ni" + sounds, 1.});
            } else {
                const char vowel = firstVowel(sounds);
                bases.push_back(
                    {u"ب" + letters, std::string(vowel == 'o' || vowel == 'u' ? "bo" : "be") + sounds, 1.});
                bases.push_back({u"ن" + letters, "na" + sounds, 1.});
            }
            for (const auto& base : bases) {
                // mi- and nemi- bases never take the empty ending, so a bare mir is never made;
                // be- and na- bases do take it.
                const bool continuous = base.letters.starts_with(u"می") || base.letters.starts_with(u"نمی");
                auto addEndings = [&](const auto& endings) {
                    for (const auto& ending : endings) {
                        if (ending.letters.empty() && continuous) {
                            continue; // no bare "mi-" stem
                        }
                        collector.add(base.letters + std::u16string(ending.letters),
                                      base.sounds + std::string(ending.sounds), base.weight, v);
                    }
                };
                if (vowelFinal) {
                    addEndings(colloquialEndingsAfterVowel);
                } else {
                    addEndings(colloquialEndings);
                }
            }
        }
    }
    return forms;
}

} // namespace tolvirak::dictionary
