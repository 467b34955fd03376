#include "engine/convert_by_ruleU.h"

namespace tolvirak {

bool isLatinVowel(char16_t c) {
    return c != 0 && latinVowels.find(c) != std::u16string_view::npos;
}

namespace {

constexpr char16_t backquote = u'`';

struct Tstep {
    std::u16string_view piece;
    std::size_t advance;
};

// One step of the scan at position i: the piece to append and how far to go.
// The ezafe ending returns an advance that reaches the end of the word.
Tstep ruleStep(std::u16string_view word, std::size_t i) {
    const std::size_t n = word.size();
    auto at = [&](std::size_t k) -> char16_t { return k < n ? word[k] : char16_t{0}; };
    const char16_t c0 = word[i];
    const char16_t c1 = at(i + 1);
    const char16_t c2 = at(i + 2);
    const char16_t c3 = at(i + 3);
    const bool first = i == 0;
    const bool last = i == n - 1;

    switch (c0) {
    case u'b': return {u"ب", 1};
    case u'd': return {u"د", 1};
    case u'f': return {u"ف", 1};
    case u'l': return {u"ل", 1};
    case u'm': return {u"م", 1};
    case u'n': return {u"ن", 1};
    case u'r': return {u"ر", 1};
    case u'v':
    case u'w': return {u"و", 1};
    case u'y': return {u"ی", 1};
    case u'?': return {u"؟", 1};
    case u',': return {u"،", 1};
    case u';': return {u"؛", 1};
    case u'a':
        if (first && c1 == u'a' && c2 == backquote) return {u"اع", 3};
        if (first && c1 == u'a') return {u"آ", 2};
        if (c1 == backquote) return {u"ع", 2};
        if (first || last) return {u"ا", 1};
        if (c1 == u'a' && c2 != backquote && !(c2 == u'e' && c3 != backquote)) return {u"ا", 2};
        if (c1 == u'e') return {u"أ", c2 == u'e' ? 1u : 2u};
        return {u"", 1};
    case u'c':
        if (c1 == u'h') return {u"چ", 2};
        return {u"ک", 1};
    case u'e':
        if ((c1 == u'i' || c1 == u'y') && c2 == u'e' &&
            (i + 2 == n - 1 || (c3 == u'h' && i + 3 == n - 1))) {
            return {u"ه\u0654", n - i};
        }
        if (c1 == u'e') return {first ? u"ای" : u"ی", 2};
        if (c1 == backquote) return {u"ئ", 2};
        if (c1 == u'a' && c2 != backquote) return {u"ی", 2};
        if (c1 == u'o') return {u"ئو", 2};
        if (first) return {u"ا", 1};
        return {u"", 1};
    case u'g':
        if (c1 == u'h' && c2 == backquote) return {u"غ", 3};
        if (c1 == u'h') return {u"ق", 2};
        if (c1 == backquote) return {u"گ", 2};
        if (c1 == u'j') return {u"ژ", 2};
        return {u"گ", 1};
    case u'h':
        if (c1 == backquote) return {u"ح", 2};
        return {u"ه", 1};
    case u'i':
        if (first && !isLatinVowel(c1)) return {u"ای", 1};
        if (first && c1 == u'o') return {u"یو", 2};
        if (first) return {u"ی", 1};
        if (c1 == u'y') return {u"ی", 2};
        return {u"ی", 1};
    case u'j':
        if (c1 == u'h') return {u"ژ", 2};
        if (c1 == backquote) return {u"ج", 2};
        return {u"ج", 1};
    case u'k':
        if (c1 == u'h') return {u"خ", 2};
        return {u"ک", 1};
    case u'o':
        if (first && c1 == u'o') return {u"او", 2};
        if (first) return {u"ا", 1};
        if (last) return {u"و", 1};
        if (c1 == u'o') return {u"و", 2};
        return {u"", 1};
    case u'p':
        if (c1 == u'h') return {u"ف", 2};
        return {u"پ", 1};
    case u'q':
        if (c1 == backquote) return {u"غ", 2};
        return {u"ق", 1};
    case u's':
        if (c1 == u'h') return {u"ش", 2};
        if (c1 == backquote) return {u"ص", 2};
        if (c1 == u's') return {u"س", 2};
        return {u"س", 1};
    case u't':
        if (c1 == u't') return {u"ت", 2};
        if (c1 == backquote) return {u"ط", 2};
        return {u"ت", 1};
    case u'u':
        if (first) return {u"یو", 1};
        if (c1 == u'a') return {u"وا", 2};
        return {u"و", 1};
    case u'x':
        if (first) return {u"خ", 1};
        if (last) return {u"کس", 1};
        return {u"خ", 1};
    case u'z':
        if (c1 == u'h') return {u"ژ", 2};
        if (c1 == backquote) return {u"ظ", 2};
        return {u"ز", 1};
    default: return {word.substr(i, 1), 1};
    }
}

} // namespace

std::u16string convertLatinWordByRules(std::u16string_view latin) {
    std::u16string result;
    result.reserve(latin.size() + 4);
    // No step limit: every step advances, so the whole word is converted.
    for (std::size_t i = 0; i < latin.size();) {
        const Tstep step = ruleStep(latin, i);
        result += step.piece;
        i += step.advance;
    }
    return result;
}

} // namespace tolvirak
