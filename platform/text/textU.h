#pragma once
// UTF-8 at the file boundary and the Unicode simple upper-case mapping.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolvirak {

// Decodes UTF-8 bytes; nullopt when they are not valid UTF-8 (invalid or
// truncated sequences, overlong forms, encoded surrogates, code points past
// U+10FFFF). A byte-order mark is not treated specially here.
std::optional<std::u16string> decodeUtf8(std::string_view bytes);

// Decodes UTF-8 bytes, each invalid sequence written as U+FFFD.
std::u16string decodeUtf8Replacing(std::string_view bytes);

// The offset of the first byte that does not start a valid UTF-8 sequence, or
// bytes.size() when all of it is valid UTF-8.
std::size_t findInvalidUtf8(std::string_view bytes);

// Encodes UTF-16 as UTF-8. A lone surrogate, which UTF-8 cannot hold, is
// written as U+FFFD.
std::string encodeUtf8(std::u16string_view text);

// Encodes UTF-16 as UTF-8; nullopt when the text holds a lone surrogate.
std::optional<std::string> encodeUtf8Strictly(std::u16string_view text);

// The simple upper-case mapping of one UTF-16 code unit (surrogates and
// characters without a mapping map to themselves).
char16_t simpleUpperCase(char16_t unit);

// The text with every code unit upper-cased by simpleUpperCase.
std::u16string upperCased(std::u16string_view text);

// True when both texts are equal after upper-casing each code unit.
bool equalIgnoringCase(std::u16string_view a, std::u16string_view b);

} // namespace tolvirak
