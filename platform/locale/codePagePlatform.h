#pragma once
// Between codePageU.cpp and the platform's own half of code pages.

#include "platform/locale/codePageU.h"

namespace tolvirak {

// Provided by the platform's half.
std::u16string platformDecodeCodePage(std::string_view bytes, int codePage);
std::string platformEncodeCodePage(std::u16string_view text, int codePage,
                                   const TunmappableSubstitute& substitute);

// Raises the EcodePageError for a character that codePage lacks.
[[noreturn]] void throwUnmappable(char32_t codePoint, std::size_t index, int codePage);
// The code point at index and how many units it takes (a lone surrogate is a
// code point of one unit).
char32_t codePointAt(std::u16string_view text, std::size_t index, std::size_t& units);

} // namespace tolvirak
