/*
 * Converts between UTF-16 text and the byte encodings of Windows code pages with the system's
 * converters, each time asking first for the size and then converting. Decoding refuses invalid
 * bytes outright. Encoding tries the whole text at once and, only when some character has no
 * mapping, goes code point by code point, asking the caller's substitute for each one that fails,
 * or throwing when there is none.
 */
#include "platform/locale/codePagePlatform.h"
#include "platform/text/windows/wideTextU.h"

#include <windows.h>

namespace tolvirak {

namespace {

// Code page numbers are 16-bit on Windows, so values outside 1 to 65535 are refused before the
// cast to UINT.
void checkKnown(int codePage) {
    if (codePage <= 0 || codePage > 65535 || !IsValidCodePage(static_cast<UINT>(codePage))) {
        throw EcodePageError("code page " + std::to_string(codePage) +
                             " is not known to this system");
    }
}

// Encodes text into bytes; false when some character has no mapping.
bool encodeWhole(std::u16string_view text, int codePage, std::string& bytes) {
    const UINT page = static_cast<UINT>(codePage);
    const int length = static_cast<int>(text.size());
    // The UTF code pages take neither the flag nor the default-character check.
    const bool utf = page == CP_UTF8 || page == CP_UTF7;
    // WC_NO_BEST_FIT_CHARS stops the system from swapping in a look-alike, so such a character
    // sets usedDefault and counts as unmappable.
    const DWORD flags = utf ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf ? nullptr : &usedDefault;
    const int size =
        WideCharToMultiByte(page, flags, wideData(text), length, nullptr, 0, nullptr, usedDefaultOut);
    // Empty input also gives size 0 and false here, which is why the caller handles empty text
    // first.
    if (size <= 0 || usedDefault) return false;
    bytes.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(page, flags, wideData(text), length, bytes.data(), size, nullptr,
                        usedDefaultOut);
    return !usedDefault;
}

} // namespace

int systemAnsiCodePage() {
    return static_cast<int>(GetACP());
}

std::u16string platformDecodeCodePage(std::string_view bytes, int codePage) {
    checkKnown(codePage);
    if (bytes.empty()) return {};
    const UINT page = static_cast<UINT>(codePage);
    const int length = static_cast<int>(bytes.size());
    // MB_ERR_INVALID_CHARS makes an invalid byte sequence fail the whole call instead of decoding
    // to a replacement.
    const int size =
        MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (size <= 0) {
        throw EcodePageError("the bytes are no text in code page " + std::to_string(codePage));
    }
    std::u16string text(static_cast<std::size_t>(size), u'\0');
    MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length,
                        reinterpret_cast<wchar_t*>(text.data()), size);
    return text;
}

std::string platformEncodeCodePage(std::u16string_view text, int codePage,
                                   const TunmappableSubstitute& substitute) {
    checkKnown(codePage);
    std::string bytes;
    if (text.empty() || encodeWhole(text, codePage, bytes)) return bytes;
    // Some character has no mapping: one code point at a time.
    bytes.clear();
    for (std::size_t index = 0; index < text.size();) {
        std::size_t units = 1;
        // index counts UTF-16 units; units is set to how many the code point took, 2 for a
        // surrogate pair.
        const char32_t codePoint = codePointAt(text, index, units);
        const bool loneSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        std::string character;
        if (loneSurrogate || !encodeWhole(text.substr(index, units), codePage, character)) {
            character.clear();
        }
        if (character.empty()) {
            if (!substitute) throwUnmappable(codePoint, index, codePage);
            character = substitute(codePoint);
        }
        bytes += character;
        index += units;
    }
    return bytes;
}

} // namespace tolvirak
