#include "tools/dictionaryBuilder/writtenGlottalStops.h"

#include "tools/dictionaryBuilder/phonemes.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace tolvirak::dictionary {

namespace {

struct Tmatch {
    std::string phonemes;
    double cost;
};

char consonantOfLetter(char16_t c) {
    switch (c) {
    case u'ب': return 'b';
    case u'پ': return 'p';
    case u'ت':
    case u'ط': return 't';
    case u'ث':
    case u'س':
    case u'ص': return 's';
    case u'ج': return 'J';
    case u'چ': return 'C';
    case u'ح': return 'h';
    case u'خ': return 'x';
    case u'د': return 'd';
    case u'ذ':
    case u'ز':
    case u'ض':
    case u'ظ': return 'z';
    case u'ر': return 'r';
    case u'ژ': return 'Z';
    case u'ش': return 'S';
    case u'غ':
    case u'ق': return 'q';
    case u'ف': return 'f';
    case u'ک': return 'k';
    case u'گ': return 'g';
    case u'ل': return 'l';
    case u'م': return 'm';
    case u'ن': return 'n';
    default: return 0;
    }
}

// The phonemes a letter may stand for, with the cost of reading it so; an
// empty string is the letter left unsounded. Empty when the letter is unknown.
std::vector<Tmatch> matchesOfLetter(char16_t c, bool first) {
    // An alef that starts a word carries a vowel, maybe after a glottal stop.
    static const std::vector<Tmatch> startingAlef{
        {"", .3}, {"?", 0},  {"A", 0}, {"?A", 0}, {"B", 0},  {"?B", 0},  {"a", 0},  {"?a", 0},
        {"e", 0}, {"?e", 0}, {"o", 0}, {"?o", 0}, {"i", .5}, {"?i", .5}, {"u", .5}, {"?u", .5}};
    static const std::vector<Tmatch> alef{{"A", 0}, {"B", 0}, {"a", .5}, {"o", 1}, {"e", 1}};
    static const std::vector<Tmatch> madda{{"A", 0}, {"?A", 0}, {"B", 0}, {"?B", 0}};
    static const std::vector<Tmatch> vav{{"v", 0},  {"vv", 0},  {"u", 0}, {"o", .3},
                                         {"ov", 0}, {"uv", .5}, {"", 1}};
    static const std::vector<Tmatch> yeh{{"y", 0},  {"yy", 0}, {"i", 0},
                                         {"ey", 0}, {"iy", 0}, {"A", .5}};
    static const std::vector<Tmatch> heh{{"h", 0}, {"hh", 0}, {"e", 0}, {"", 1}};
    static const std::vector<Tmatch> glottal{{"?", 0}, {"", 1}};
    static const std::vector<Tmatch> yehHamza{{"?", 0}, {"", 1}, {"y", .5}};
    static const std::vector<Tmatch> vavHamza{{"?", 0}, {"", 1}, {"v", .5}};
    switch (c) {
    case u'ا': return first ? startingAlef : alef;
    case u'آ': return madda;
    case u'أ':
    case u'إ': return first ? startingAlef : glottal;
    case u'و': return vav;
    case u'ی': return yeh;
    case u'ه': return heh;
    case u'ع':
    case u'ء': return glottal;
    case u'ئ': return yehHamza;
    case u'ؤ': return vavHamza;
    default: break;
    }
    const char consonant = consonantOfLetter(c);
    if (consonant == 0) {
        return {};
    }
    std::vector<Tmatch> result{{std::string(1, consonant), 0}, {std::string(2, consonant), 0}};
    if (consonant == 'n') {
        result.push_back({"m", .5}); // before b: shambe
    }
    return result;
}

// The cost of a phoneme that no letter writes: short vowels are not written.
double unwrittenCost(char phoneme) {
    switch (phoneme) {
    case 'a':
    case 'e':
    case 'o':
    case 'B': return 0;
    case 'A':
    case 'i':
    case 'u':
    case 'y':
    case 'v': return 1;
    case '?': return .5;
    default: return 3;
    }
}

// Alignments costing more hold a consonant that no letter writes or the like.
constexpr double worstAlignment = 2.5;

struct Tspan {
    std::size_t start = 0;
    std::size_t end = 0;
    bool empty() const { return start == end; }
};

// The phonemes each letter stands for in the cheapest alignment of the word
// with the phonemes; empty when there is no good one.
std::vector<Tspan> alignedLetters(std::u16string_view word, std::string_view phonemes) {
    const std::size_t m = word.size();
    const std::size_t n = phonemes.size();
    std::vector<std::vector<Tmatch>> matches(m);
    for (std::size_t i = 0; i < m; ++i) {
        matches[i] = matchesOfLetter(word[i], i == 0);
        if (matches[i].empty()) {
            return {};
        }
    }
    // cost[i][j]: the first i letters over the first j phonemes; length[i][j]:
    // how many phonemes the last letter took there, or -1 for an unwritten phoneme.
    constexpr double none = std::numeric_limits<double>::infinity();
    std::vector<std::vector<double>> cost(m + 1, std::vector<double>(n + 1, none));
    std::vector<std::vector<int>> length(m + 1, std::vector<int>(n + 1, 0));
    cost[0][0] = 0;
    for (std::size_t i = 0; i <= m; ++i) {
        for (std::size_t j = 0; j <= n; ++j) {
            if (cost[i][j] == none) {
                continue;
            }
            if (j < n && cost[i][j] + unwrittenCost(phonemes[j]) < cost[i][j + 1]) {
                cost[i][j + 1] = cost[i][j] + unwrittenCost(phonemes[j]);
                length[i][j + 1] = -1;
            }
            if (i == m) {
                continue;
            }
            for (const auto& [sounds, c] : matches[i]) {
                const std::size_t to = j + sounds.size();
                if (phonemes.substr(j).starts_with(sounds) && cost[i][j] + c < cost[i + 1][to]) {
                    cost[i + 1][to] = cost[i][j] + c;
                    length[i + 1][to] = static_cast<int>(sounds.size());
                }
            }
        }
    }
    if (cost[m][n] > worstAlignment) {
        return {};
    }
    std::vector<Tspan> spans(m);
    for (std::size_t i = m, j = n; i > 0;) {
        if (length[i][j] < 0) {
            --j;
            continue;
        }
        spans[i - 1] = {j - static_cast<std::size_t>(length[i][j]), j};
        j = spans[i - 1].start;
        --i;
    }
    return spans;
}

// Where the glottal stop of the unsounded letter i goes, or 0 for nowhere.
std::size_t placeOfStop(const std::vector<Tspan>& spans, std::size_t i, std::string_view phonemes) {
    // The unwritten phonemes between the sounded letters around it.
    std::size_t before = i;
    while (before > 0 && spans[before - 1].empty()) {
        --before;
    }
    std::size_t after = i + 1;
    while (after < spans.size() && spans[after].empty()) {
        ++after;
    }
    if (before == 0 || after == spans.size()) {
        return 0;
    }
    const std::size_t gapStart = spans[before - 1].end;
    const std::size_t gapEnd = spans[after].start;
    const auto p = phonemes.begin();
    if (!std::all_of(p + gapStart, p + gapEnd, isVowelPhoneme)) {
        return 0;
    }
    // Two vowels never meet without one.
    const auto last = p + std::min(gapEnd + 1, phonemes.size());
    const auto meeting = std::adjacent_find(p + (gapStart - 1), last, [](char a, char b) {
        return isVowelPhoneme(a) && isVowelPhoneme(b);
    });
    if (meeting != last) {
        return static_cast<std::size_t>(meeting - p) + 1;
    }
    // A consonant that opens its syllable keeps its vowel before the stop (be'sat).
    const bool opensSyllable = gapStart == 1 || !isVowelPhoneme(phonemes[gapStart - 2]);
    return gapEnd > gapStart && opensSyllable ? gapStart + 1 : gapStart;
}

} // namespace

bool isGlottalLetter(char16_t c) {
    return c == u'ع' || c == u'ء' || c == u'أ' || c == u'ئ' || c == u'ؤ' || c == u'إ';
}

std::string withWrittenGlottalStops(std::u16string_view word, std::string_view phonemes) {
    std::string result(phonemes);
    if (word.size() < 3 || std::none_of(word.begin() + 1, word.end() - 1, isGlottalLetter)) {
        return result;
    }
    const auto spans = alignedLetters(word, phonemes);
    if (spans.empty()) {
        return result;
    }
    // From the end, so that the places before stay where they are.
    std::size_t previous = phonemes.size();
    for (std::size_t i = word.size() - 2; i > 0; --i) {
        if (!isGlottalLetter(word[i]) || !spans[i].empty()) {
            continue;
        }
        const std::size_t place = placeOfStop(spans, i, phonemes);
        if (place > 0 && place < previous) {
            result.insert(place, 1, writtenGlottalStop);
            previous = place;
        }
    }
    return result;
}

} // namespace tolvirak::dictionary
