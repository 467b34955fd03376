#pragma once
// Character rules that turn one lower-case Latin-letter Persian word into
// Persian script without any word list.

#include <string>
#include <string_view>

namespace tolvirak {

// The six characters that count as Latin vowels; y is one of them.
inline constexpr std::u16string_view latinVowels = u"aioyue";

// The Persian form of a lower-case Latin word by the rule table; the empty
// string for the empty word. Characters outside the table are copied. Every
// character of the word is converted, however long it is.
std::u16string convertLatinWordByRules(std::u16string_view latin);

// True when c is one of latinVowels (exact comparison; false for the code 0).
bool isLatinVowel(char16_t c);

} // namespace tolvirak
