/*
 * Turns IPA pronunciations in UTF-8 into the one-character-per-phoneme strings used by the
 * dictionary builder. The text is first decoded to code points, with combining marks dropped and
 * precomposed accented letters folded to their base letter. A single left-to-right scan then maps
 * each sound, skipping stress and syllable marks and treating length marks as a property of the
 * sound before them.
 */
#include "tools/dictionaryBuilder/phonemes.h"

#include "platform/text/textU.h"

#include <string_view>

namespace tolvirak::dictionary {

namespace {

// The Unicode combining diacritical marks block.
bool isCombiningMark(char32_t c) { return c >= 0x0300 && c <= 0x036F; }

// Precomposed letters with a mark, read as their base letter.
char32_t baseLetter(char32_t c) {
    switch (c) {
    case U'à': case U'â': case U'ä': case U'ă': return U'a';
    case U'é': case U'è': case U'ē': return U'e';
    case U'í': case U'î': case U'ǐ': return U'i';
    case U'ó': case U'ô': return U'o';
    case U'ú': case U'ü': return U'u';
    case U'ǽ': return U'æ';
    case U'ĝ': case U'ğ': case U'ǧ': return U'g';
    case U'ŝ': case U'ṣ': return U's';
    default: return c;
    }
}

// Recombines surrogate pairs from decodeUtf8's 16-bit units into single code points. Invalid UTF-8
// gives an empty result.
std::u32string codePoints(std::string_view utf8) {
    const auto text = decodeUtf8(utf8);
    std::u32string result;
    if (!text) {
        return result;
    }
    for (std::size_t i = 0; i < text->size(); ++i) {
        char32_t c = (*text)[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text->size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + ((*text)[++i] - 0xDC00);
        }
        result += c;
    }
    return result;
}

} // namespace

bool isVowelPhoneme(char phoneme) {
    return std::string_view("ABaeiou").find(phoneme) != std::string_view::npos;
}

std::optional<std::string> phonemesFromIpa(std::string_view ipa, bool fromEspeak) {
    std::u32string s;
    for (const char32_t c : codePoints(ipa)) {
        if (!isCombiningMark(c)) {
            s += baseLetter(c);
        }
    }
    std::string result;
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = s[i++];
        if (c == U'ˈ' || c == U'ˌ' || c == U'1' || c == U'.' || c == U'‿' || c == U'-' ||
            c == U' ') {
            continue;
        }
        // tʃ and dʒ are two code points each in IPA and become C and J. They are checked first so
        // that t and d are not read alone.
        if ((c == U't' && i < s.size() && s[i] == U'ʃ') || (c == U'd' && i < s.size() && s[i] == U'ʒ')) {
            result += c == U't' ? 'C' : 'J';
            ++i;
            continue;
        }
        bool isLong = false;
        // Any run of length or half-length marks is consumed, but only a uses it: a long a becomes
        // B for espeak-ng input and A otherwise. So tˈeː still gives te.
        while (i < s.size() && (s[i] == U'ː' || s[i] == U'ˑ')) {
            isLong = true;
            ++i;
        }
        char phoneme = 0;
        switch (c) {
        case U'ɑ': case U'ɒ': phoneme = 'A'; break;
        case U'a': phoneme = isLong ? (fromEspeak ? 'B' : 'A') : 'a'; break;
        case U'æ': case U'ɐ': case U'ə': phoneme = 'a'; break;
        case U'e': case U'ɛ': phoneme = 'e'; break;
        case U'i': case U'ɪ': phoneme = 'i'; break;
        case U'u': case U'ʊ': phoneme = 'u'; break;
        case U'o': case U'ɔ': phoneme = 'o'; break;
        case U'ʃ': phoneme = 'S'; break;
        case U'ʒ': phoneme = 'Z'; break;
        case U'x': case U'χ': phoneme = 'x'; break;
        case U'q': case U'ɢ': case U'ɣ': case U'ʁ': phoneme = 'q'; break;
        case U'ʔ': case U'ʕ': case U'’': case U'ʻ': phoneme = '?'; break;
        case U'j': phoneme = 'y'; break;
        case U'r': case U'ɾ': case U'ɹ': phoneme = 'r'; break;
        case U'ɡ': case U'g': phoneme = 'g'; break;
        case U'h': case U'ɦ': case U'ʱ': phoneme = 'h'; break;
        case U'w': phoneme = 'v'; break;
        case U'ɲ': case U'ŋ': case U'ɴ': case U'ɱ': phoneme = 'n'; break;
        case U'b': case U'd': case U'f': case U'k': case U'l': case U'm': case U'n': case U'p':
        case U's': case U't': case U'v': case U'z':
            phoneme = static_cast<char>(c);
            break;
        // Any sound outside the table rejects the whole string instead of being skipped. Example:
        // ketˈɑb gives k, e, t, A, b, which is ketAb.
        default:
            return std::nullopt;
        }
        result += phoneme;
    }
    return result;
}

} // namespace tolvirak::dictionary
