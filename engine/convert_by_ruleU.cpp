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
    case u'b': return {u"\u0628", 1};
    case u'd': return {u"\u062F", 1};
    case u'f': return {u"\u0641", 1};
    case u'l': return {u"\u0644", 1};
    case u'm': return {u"\u0645", 1};
    case u'n': return {u"\u0646", 1};
    case u'r': return {u"\u0631", 1};
    case u'v':
    case u'w': return {u"\u0648", 1};
    case u'y': return {u"\u06CC", 1};
    case u'?': return {u"\u061F", 1};
    case u',': return {u"\u060C", 1};
    case u';': return {u"\u061B", 1};
    case u'a':
        if (first && c1 == u'a' && c2 == backquote) return {u"\u0627\u0639", 3};
        if (first && c1 == u'a') return {u"\u0622", 2};
        if (c1 == backquote) return {u"\u0639", 2};
        if (first || last) return {u"\u0627", 1};
        if (c1 == u'a' && c2 != backquote && !(c2 == u'e' && c3 != backquote))
            return {u"\u0627", 2};
        if (c1 == u'e') return {u"\u0623", c2 == u'e' ? 1u : 2u};
        return {u"", 1};
    case u'c':
        if (c1 == u'h') return {u"\u0686", 2};
        return {u"\u06A9", 1};
    case u'e':
        if ((c1 == u'i' || c1 == u'y') && c2 == u'e' &&
            (i + 2 == n - 1 || (c3 == u'h' && i + 3 == n - 1))) {
            return {u"\u0647\u0654", n - i};
        }
        if (c1 == u'e') return {first ? u"\u0627\u06CC" : u"\u06CC", 2};
        if (c1 == backquote) return {u"\u0626", 2};
        if (c1 == u'a' && c2 != backquote) return {u"\u06CC", 2};
        if (c1 == u'o') return {u"\u0626\u0648", 2};
        if (first) return {u"\u0627", 1};
        return {u"", 1};
    case u'g':
        if (c1 == u'h' && c2 == backquote) return {u"\u063A", 3};
        if (c1 == u'h') return {u"\u0642", 2};
        if (c1 == backquote) return {u"\u06AF", 2};
        if (c1 == u'j') return {u"\u0698", 2};
        return {u"\u06AF", 1};
    case u'h':
        if (c1 == backquote) return {u"\u062D", 2};
        return {u"\u0647", 1};
    case u'i':
        if (first && !isLatinVowel(c1)) return {u"\u0627\u06CC", 1};
        if (first && c1 == u'o') return {u"\u06CC\u0648", 2};
        if (first) return {u"\u06CC", 1};
        if (c1 == u'y') return {u"\u06CC", 2};
        return {u"\u06CC", 1};
    case u'j':
        if (c1 == u'h') return {u"\u0698", 2};
        if (c1 == backquote) return {u"\u062C", 2};
        return {u"\u062C", 1};
    case u'k':
        if (c1 == u'h') return {u"\u062E", 2};
        return {u"\u06A9", 1};
    case u'o':
        if (first && c1 == u'o') return {u"\u0627\u0648", 2};
        if (first) return {u"\u0627", 1};
        if (last) return {u"\u0648", 1};
        if (c1 == u'o') return {u"\u0648", 2};
        return {u"", 1};
    case u'p':
        if (c1 == u'h') return {u"\u0641", 2};
        return {u"\u067E", 1};
    case u'q':
        if (c1 == backquote) return {u"\u063A", 2};
        return {u"\u0642", 1};
    case u's':
        if (c1 == u'h') return {u"\u0634", 2};
        if (c1 == backquote) return {u"\u0635", 2};
        if (c1 == u's') return {u"\u0633", 2};
        return {u"\u0633", 1};
    case u't':
        if (c1 == u't') return {u"\u062A", 2};
        if (c1 == backquote) return {u"\u0637", 2};
        return {u"\u062A", 1};
    case u'u':
        if (first) return {u"\u06CC\u0648", 1};
        if (c1 == u'a') return {u"\u0648\u0627", 2};
        return {u"\u0648", 1};
    case u'x':
        if (first) return {u"\u062E", 1};
        if (last) return {u"\u06A9\u0633", 1};
        return {u"\u062E", 1};
    case u'z':
        if (c1 == u'h') return {u"\u0698", 2};
        if (c1 == backquote) return {u"\u0638", 2};
        return {u"\u0632", 1};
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
