#include "tools/dictionaryBuilder/latinSpellings.h"

#include "tools/dictionaryBuilder/phonemes.h"

#include <algorithm>
#include <unordered_map>

namespace tolvirak::dictionary {

namespace {

using Toptions = std::vector<TweightedSpelling>;

// The share of an apostrophe for a glottal stop after a vowel and after a consonant.
constexpr double apostropheAfterVowel = .15;
constexpr double apostropheAfterConsonant = .2;

// The letter a vowel phoneme is written with when a glottal stop after it is
// written by repeating it ("taasir").
std::string vowelLetter(char phoneme) {
    switch (phoneme) {
    case 'A': case 'B': case 'a': return "a";
    case 'e': return "e";
    case 'i': return "i";
    default: return "o";
    }
}

std::string consonantLetters(char phoneme) {
    switch (phoneme) {
    case 'S': return "sh";
    case 'Z': return "zh";
    case 'x': return "kh";
    case 'q': return "gh";
    case 'C': return "ch";
    case 'J': return "j";
    default: return std::string(1, phoneme);
    }
}

// The options with a share taken from each for one more spelling.
Toptions withHabit(Toptions usual, std::string habit, double share) {
    if (share <= 0) {
        return usual;
    }
    for (auto& option : usual) {
        option.weight *= 1 - share;
    }
    usual.push_back({std::move(habit), share});
    return usual;
}

// The spellings of the single phoneme at k, in its context.
Toptions options(std::string_view p, std::size_t k, const TspellingHabits& habits) {
    const std::size_t n = p.size();
    const char t = p[k];
    const bool first = k == 0;
    const bool last = k + 1 == n;
    const char next = last ? 0 : p[k + 1];
    const char previous = first ? 0 : p[k - 1];
    const bool nextIsVowel = next != 0 && isVowelPhoneme(next);
    const bool previousIsVowel = previous != 0 && isVowelPhoneme(previous);
    switch (t) {
    case 'A': return {{"aa", .5}, {"a", .5}};
    case 'B': return {{"a", .6}, {"aa", .4}};
    case 'a': return {{"a", 1.}};
    case 'e':
        if (last) {
            return {{"e", .75}, {"eh", .25}};
        }
        return {{"e", 1.}};
    case 'i':
        if (last) {
            return {{"i", .85}, {"ee", .08}, {"y", .07}};
        }
        if (nextIsVowel) {
            return {{"i", .5}, {"iy", .5}};
        }
        return {{"i", .85}, {"ee", .15}};
    case 'u': return {{"oo", .5}, {"u", .3}, {"ou", .15}, {"o", .05}};
    case 'o': return {{"o", .93}, {"ou", .04}, {"u", .03}};
    case 'x': return {{"kh", .97}, {"x", .03}};
    case 'q': return withHabit({{"gh", .9}, {"q", .1}}, "g", habits.gForQ);
    case 'Z': return withHabit({{"zh", 1.}}, "j", habits.jForZh);
    case '?':
        if (first) {
            return {{"", 1.}};
        }
        if (previousIsVowel) {
            Toptions usual{{"", .6}, {"'", apostropheAfterVowel}, {vowelLetter(previous), .25}};
            return next == 'i' ? withHabit(std::move(usual), "e", habits.eForGlottalBeforeI)
                               : usual;
        }
        return {{"", 1 - apostropheAfterConsonant}, {"'", apostropheAfterConsonant}};
    case writtenGlottalStop:
        // Only the apostrophe: spelling it as nothing is spelling the phonemes without it.
        return {{"'", previousIsVowel ? apostropheAfterVowel : apostropheAfterConsonant}};
    case 'v': return {{"v", .97}, {"w", .03}};
    case 'h':
        if (last && (previous == 'a' || previous == 'e' || previous == 'o')) {
            return {{"h", .85}, {"", .15}};
        }
        break;
    case 'y':
        if (previousIsVowel && next == 'i') {
            return withHabit({{"y", .8}, {"", .2}}, "e", habits.eForYBeforeI); // paayin, paain
        }
        if (previous != 0 && !previousIsVowel && nextIsVowel) {
            return {{"y", .85}, {"i", .15}};
        }
        break;
    default:
        break;
    }
    // A single consonant inside the word, written double now and then; an
    // s between vowels (or before a glottal stop) most often, so that it is
    // not read as z (nasser, massoud).
    if (!first && !last && previous != t && next != t &&
        std::string_view("bdfgklmnprstz").find(t) != std::string_view::npos) {
        const bool sBetweenVowels = t == 's' && previousIsVowel && (nextIsVowel || next == '?');
        return withHabit({{std::string(1, t), 1.}}, std::string(2, t),
                         sBetweenVowels ? habits.doubledSBetweenVowels
                         : t == 's'     ? habits.doubledS
                                        : habits.doubledConsonant);
    }
    return {{consonantLetters(t), 1.}};
}

// The spellings of the phonemes from k on that one step covers, and how many
// phonemes that is: diphthongs, doubled consonants and vowel meetings are
// spelled as a whole.
std::pair<Toptions, std::size_t> step(std::string_view p, std::size_t k,
                                      const TspellingHabits& habits) {
    const std::size_t n = p.size();
    const char t = p[k];
    auto at = [&](std::size_t i) { return i < n ? p[i] : char(0); };
    auto vowelAt = [&](std::size_t i) { return i < n && isVowelPhoneme(p[i]); };
    if (t == 'e' && at(k + 1) == 'y' && (k + 2 == n || !vowelAt(k + 2))) {
        return {{{"ey", .6}, {"ei", .35}, {"ay", .05}}, 2};
    }
    if (t == 'y' && k + 2 == n && at(k + 1) == 'e' && k > 0 && isVowelPhoneme(p[k - 1])) {
        return {{{"ye", .75}, {"y", .25}}, 2};
    }
    if (!isVowelPhoneme(t) && at(k + 1) == t) {
        Toptions doubled;
        for (const auto& [s, w] : options(p, k, habits)) {
            doubled.push_back({s + s, w * .4});
        }
        for (const auto& [s, w] : options(p, k, habits)) {
            doubled.push_back({s, w * .6});
        }
        return {doubled, 2};
    }
    if (t == 'i' && at(k + 1) == 'y' && vowelAt(k + 2)) {
        return {{{"iy", .6}, {"i", .4}}, 2};
    }
    Toptions own = options(p, k, habits);
    if (isVowelPhoneme(t) && t != 'i' && at(k + 1) == 'i') {
        const auto [after, advance] = step(p, k + 1, habits);
        // Before a final i, an e between the vowels is a habit (rezaei, jooei).
        const double e = k + 2 == n ? habits.eForYBeforeI : 0.;
        Toptions joined;
        for (const auto& [s, w] : own) {
            for (const auto& [s2, w2] : after) {
                joined.push_back({s + s2, w * w2 * .55 * (1 - e)});
                joined.push_back({s + "y" + s2, w * w2 * .3 * (1 - e)});
                joined.push_back({s + "e" + s2, w * w2 * (.15 * (1 - e) + e)});
            }
        }
        return {joined, 1 + advance};
    }
    return {own, 1};
}

std::vector<TweightedSpelling> spellingsInBeam(std::string_view phonemes,
                                               const TspellingHabits& habits, std::size_t beamWidth,
                                               double floor) {
    std::vector<TweightedSpelling> states{{"", 1.}};
    std::size_t k = 0;
    while (k < phonemes.size()) {
        const auto [choices, advance] = step(phonemes, k, habits);
        k += advance;
        std::vector<TweightedSpelling> next;
        std::unordered_map<std::string, std::size_t> indexOf;
        for (const auto& [s, w] : states) {
            for (const auto& [o, q] : choices) {
                std::string spelling = s + o;
                const auto [it, added] = indexOf.try_emplace(spelling, next.size());
                if (added) {
                    next.push_back({std::move(spelling), w * q});
                } else {
                    next[it->second].weight += w * q;
                }
            }
        }
        std::stable_sort(next.begin(), next.end(),
                         [](const auto& a, const auto& b) { return a.weight > b.weight; });
        if (next.size() > beamWidth) {
            next.resize(beamWidth);
        }
        const double best = next.front().weight;
        std::erase_if(next, [&](const auto& s) { return s.weight < best * floor; });
        states = std::move(next);
    }
    return states;
}

} // namespace

std::vector<TweightedSpelling> latinSpellingsOfPhonemes(std::string_view phonemes,
                                                        const TspellingHabits& habits,
                                                        std::size_t beamWidth, double floor) {
    if (phonemes.find(writtenGlottalStop) == std::string_view::npos) {
        return spellingsInBeam(phonemes, habits, beamWidth, floor);
    }
    // The spellings without the apostrophes stay what they are without the marks.
    std::string sounded(phonemes);
    std::erase(sounded, writtenGlottalStop);
    auto result = spellingsInBeam(sounded, habits, beamWidth, floor);
    for (auto& spelling : spellingsInBeam(phonemes, habits, beamWidth, floor)) {
        result.push_back(std::move(spelling));
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const auto& a, const auto& b) { return a.weight > b.weight; });
    return result;
}

} // namespace tolvirak::dictionary
