#include "engine/alternativeWordsManagerU.h"

#include "engine/convert_by_ruleU.h"

#include <algorithm>

namespace tolvirak {
namespace {

constexpr char16_t vav = u'و';
constexpr char16_t alef = u'ا';
constexpr char16_t alefWithMadda = u'آ';
constexpr char16_t heh = u'ه';
constexpr char16_t ain = u'ع';

constexpr std::u16string_view hashKeyLetterGroups[] = {
    u"ثص", u"ط", u"ح", u"ذضظ", u"غ", u"ژ", u"أئاوۀعآ",
};
constexpr std::u16string_view hashKeyLetterReplacements[] = {
    u"س", u"ت", u"ه", u"ز", u"ق", u"ج", u"",
};

bool isBlank(char16_t c) {
    return c >= 0x0001 && c <= 0x0020;
}

int count(std::u16string_view text, char16_t c) {
    return static_cast<int>(std::count(text.begin(), text.end(), c));
}

bool beginsWith(std::u16string_view text, char16_t c) {
    return !text.empty() && text.front() == c;
}
bool endsWith(std::u16string_view text, char16_t c) {
    return !text.empty() && text.back() == c;
}
bool beginsWithAny(std::u16string_view text, std::u16string_view letters) {
    return !text.empty() && letters.find(text.front()) != std::u16string_view::npos;
}
bool endsWithAny(std::u16string_view text, std::u16string_view letters) {
    return !text.empty() && letters.find(text.back()) != std::u16string_view::npos;
}

// The number of "o" once every "oo" has become "o", left to right.
int countOWithDoubledOAsOne(std::u16string_view latin) {
    int result = 0;
    for (std::size_t i = 0; i < latin.size(); ++i) {
        if (latin[i] == u'o') {
            ++result;
            if (i + 1 < latin.size() && latin[i + 1] == u'o') {
                ++i;
            }
        }
    }
    return result;
}

bool excludedByLatinForm(std::u16string_view candidate, std::u16string_view latin,
                         int maximumVavCount, int maximumAlefCount) {
    if (count(candidate, vav) > maximumVavCount ||
        count(candidate, alef) + count(candidate, alefWithMadda) > maximumAlefCount) {
        return true; // A
    }
    const bool latinEndsInEh = latin.ends_with(u"eh");
    if (endsWith(candidate, heh) && !endsWithAny(latin, u"he")) return true;           // B
    if (!endsWith(candidate, heh) && latinEndsInEh) return true;                       // C
    if (beginsWith(candidate, alefWithMadda) && !beginsWith(latin, u'a')) return true; // D
    if (beginsWith(candidate, alef) && !beginsWithAny(latin, u"aieo")) return true;    // E
    if (!endsWith(candidate, alef) && endsWith(latin, u'a')) return true;              // F
    if (beginsWith(candidate, ain) && !beginsWithAny(latin, u"aoe")) return true;      // G
    if (beginsWith(candidate, vav) && !beginsWithAny(latin, u"vw")) return true;       // H
    if (endsWith(candidate, ain) && !endsWithAny(latin, u"ae") && !latin.ends_with(u"a'")) {
        return true; // I
    }
    return false;
}

} // namespace

std::u16string hashKeyFromFarsiWord(std::u16string_view word) {
    std::u16string key(word);
    if (endsWith(key, heh)) {
        key.pop_back();
    }
    for (std::size_t k = 0; k < std::size(hashKeyLetterGroups); ++k) {
        const auto letters = hashKeyLetterGroups[k];
        const auto replacement = hashKeyLetterReplacements[k];
        std::u16string folded;
        folded.reserve(key.size());
        for (const char16_t unit : key) {
            if (letters.find(unit) == std::u16string_view::npos) {
                folded += unit;
            } else {
                folded += replacement;
            }
        }
        key.swap(folded);
    }
    return key;
}

int countCharacterOccurrences(std::u16string_view text, std::u16string_view character) {
    return character.size() == 1 ? count(text, character.front()) : 0;
}

TstringList splitCandidateWords(std::u16string_view value) {
    TstringList items;
    std::size_t i = 0;
    auto skipBlanks = [&] {
        while (i < value.size() && isBlank(value[i])) {
            ++i;
        }
    };
    skipBlanks();
    while (i < value.size()) {
        std::u16string item;
        if (value[i] == u'"') {
            ++i;
            while (i < value.size()) {
                if (value[i] == u'"') {
                    if (i + 1 < value.size() && value[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += value[i++];
            }
        } else {
            while (i < value.size() && value[i] != u',' && !isBlank(value[i])) {
                item += value[i++];
            }
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (i < value.size() && value[i] == u',') {
            const bool lastCharacter = i + 1 == value.size();
            ++i;
            skipBlanks();
            if (lastCharacter) {
                items.emplace_back();
            }
        }
    }
    return items;
}

TalternativeWordsManager::TalternativeWordsManager(TtransliterationManager& transliterationManager,
                                                   const std::u16string& baseDirectory,
                                                   TfileSystem& fileSystem)
    : transliterationManager(transliterationManager) {
    farsiWordHashList.LoadFromFixedFile(std::filesystem::path(baseDirectory + u"hash.txt"),
                                        fileSystem);
}

TstringList TalternativeWordsManager::alternativeFarsiWords(const std::u16string& farsiWord) const {
    const std::u16string latinWord = transliterationManager.latinFromFarsiWord(farsiWord);
    const TstringList candidates =
        splitCandidateWords(farsiWordHashList.Values(hashKeyFromFarsiWord(farsiWord)));
    const std::u16string referenceFarsiWord =
        latinWord.empty() ? farsiWord : convertLatinWordByRules(latinWord);

    const int minimumVavCount =
        count(referenceFarsiWord, vav) - (endsWith(referenceFarsiWord, vav) ? 1 : 0);
    const int minimumAlefCount = count(referenceFarsiWord, alef);
    int maximumAlefCount = 0;
    int maximumVavCount = 0;
    if (!latinWord.empty()) {
        maximumAlefCount = count(latinWord, u'a') + (beginsWithAny(latinWord, u"oie") ? 1 : 0);
        maximumVavCount = countOWithDoubledOAsOne(latinWord) + count(latinWord, u'v') +
                          count(latinWord, u'u') + count(latinWord, u'w');
    }

    TstringList result;
    for (const auto& candidate : candidates) {
        // An empty candidate only comes from a stray comma in the table; it is
        // never offered, and nothing else is removed from the end of the list.
        if (candidate.empty()) {
            continue;
        }
        if (count(candidate, vav) < minimumVavCount || count(candidate, alef) < minimumAlefCount) {
            continue;
        }
        if (!latinWord.empty() &&
            excludedByLatinForm(candidate, latinWord, maximumVavCount, maximumAlefCount)) {
            continue;
        }
        if (candidate != farsiWord) {
            result.push_back(candidate);
        }
    }
    return result;
}

} // namespace tolvirak
