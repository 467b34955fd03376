#pragma once
// UTF-16 as the wide strings of Windows' W functions: wchar_t is a UTF-16
// code unit there, so the code units are copied or seen in place unchanged.

#include <string>
#include <string_view>

namespace tolvirak {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "a wide character is a UTF-16 code unit");

inline std::wstring wideOf(std::u16string_view text) {
    return std::wstring(text.begin(), text.end());
}

inline std::u16string utf16OfWide(std::wstring_view text) {
    return std::u16string(text.begin(), text.end());
}

// The text in place, ended by its NUL.
inline const wchar_t* wideChars(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The text in place, not ended: for the functions that take a length too.
inline const wchar_t* wideData(std::u16string_view text) {
    return reinterpret_cast<const wchar_t*>(text.data());
}

} // namespace tolvirak
