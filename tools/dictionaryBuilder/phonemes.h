#pragma once
// Pronunciations as phoneme strings, one character per phoneme:
//   A  long a (ɑ, ɒ)         B  an espeak-ng aː, which may be either a
//   a  short a (æ)           e, i, o, u  the other vowels
//   S  sh   Z  zh   x  kh   q  gh (q, ɢ, ɣ)   C  ch   J  j (dʒ)   y  y (j)
//   ?  glottal stop (ʔ, ʕ)   b d f g h k l m n p r s t v z  as written
//   '  a written ع or hamza that is not sounded (writtenGlottalStops.h)

#include <optional>
#include <string>
#include <string_view>

namespace tolvirak::dictionary {

constexpr char writtenGlottalStop = '\'';

// True for the vowel phonemes A, B, a, e, i, o, u.
bool isVowelPhoneme(char phoneme);

// The phonemes of an IPA string (UTF-8); stress, length and syllable marks
// are dropped, combining marks ignored. nullopt when it holds a sound this
// table does not know. fromEspeak reads a long aː as B.
std::optional<std::string> phonemesFromIpa(std::string_view ipa, bool fromEspeak);

} // namespace tolvirak::dictionary
