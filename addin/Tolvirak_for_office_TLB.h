#pragma once
// The COM identity of the library Tolvirak_for_office: its type library,
// the interface Itolvirak and the class tolvirak. The identifiers and help
// strings are written once, here: Tolvirak_for_office.idl includes this
// header for them, and the C++ constants below are made from the same macros.

// The identifiers are spelt as the IDL reads them.
// clang-format off
#define TOLVIRAK_LIBRARY_ID FF894F65-9097-44CE-877A-721D5D2DEE18
#define TOLVIRAK_LIBRARY_HELP "Tolvirak_for_office Library"
#define TOLVIRAK_INTERFACE_ID D2CA7133-C06E-4815-A8C8-1A88397A7DE7
#define TOLVIRAK_INTERFACE_HELP "Dispatch interface for tolvirak Object"
#define TOLVIRAK_CLASS_ID 6684C5EE-F2E2-4049-855E-78759067FF5D
#define TOLVIRAK_CLASS_HELP "tolvirak Object"
// clang-format on

#ifndef __WIDL__

#include "platform/com/comU.h"

#include <string_view>

namespace tolvirak {

namespace typeLibraryDetail {

consteval std::uint32_t hexValue(std::string_view text) {
    std::uint32_t value = 0;
    for (const char digit : text) {
        value *= 16;
        if (digit >= '0' && digit <= '9') {
            value += static_cast<std::uint32_t>(digit - '0');
        } else if (digit >= 'A' && digit <= 'F') {
            value += static_cast<std::uint32_t>(digit - 'A' + 10);
        } else {
            throw "not an upper-case hex digit";
        }
    }
    return value;
}

// The GUID of "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"; anything else does not compile.
consteval GUID guidOf(std::string_view text) {
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' ||
        text[23] != '-') {
        throw "not a GUID";
    }
    GUID guid{};
    guid.Data1 = hexValue(text.substr(0, 8));
    guid.Data2 = static_cast<std::uint16_t>(hexValue(text.substr(9, 4)));
    guid.Data3 = static_cast<std::uint16_t>(hexValue(text.substr(14, 4)));
    guid.Data4[0] = static_cast<std::uint8_t>(hexValue(text.substr(19, 2)));
    guid.Data4[1] = static_cast<std::uint8_t>(hexValue(text.substr(21, 2)));
    for (std::size_t index = 0; index < 6; ++index) {
        guid.Data4[2 + index] = static_cast<std::uint8_t>(hexValue(text.substr(24 + 2 * index, 2)));
    }
    return guid;
}

} // namespace typeLibraryDetail

#define TOLVIRAK_GUID_TEXT(...) TOLVIRAK_GUID_SPELLING(__VA_ARGS__)
#define TOLVIRAK_GUID_SPELLING(...) #__VA_ARGS__

inline constexpr std::u16string_view LibraryName = u"Tolvirak_for_office";
inline constexpr std::u16string_view LibraryHelpString = u"" TOLVIRAK_LIBRARY_HELP;
inline constexpr unsigned short LibraryMajorVersion = 1;
inline constexpr unsigned short LibraryMinorVersion = 0;
inline constexpr unsigned long LibraryLocale = 0x409;

inline constexpr GUID LIBID_Tolvirak_for_office =
    typeLibraryDetail::guidOf(TOLVIRAK_GUID_TEXT(TOLVIRAK_LIBRARY_ID));
// Dual, derived from IDispatch, no members of its own.
inline constexpr std::u16string_view ItolvirakName = u"Itolvirak";
inline constexpr IID IID_Itolvirak =
    typeLibraryDetail::guidOf(TOLVIRAK_GUID_TEXT(TOLVIRAK_INTERFACE_ID));
inline constexpr std::u16string_view ItolvirakHelpString = u"" TOLVIRAK_INTERFACE_HELP;
inline constexpr CLSID CLASS_tolvirak =
    typeLibraryDetail::guidOf(TOLVIRAK_GUID_TEXT(TOLVIRAK_CLASS_ID));
inline constexpr std::u16string_view tolvirakClassName = u"tolvirak";
inline constexpr std::u16string_view tolvirakHelpString = u"" TOLVIRAK_CLASS_HELP;
inline constexpr std::u16string_view tolvirakVersion = u"1.0";
// The library's name, a point, the class's name.
inline constexpr std::u16string_view tolvirakProgramId = u"Tolvirak_for_office.tolvirak";

#undef TOLVIRAK_GUID_SPELLING
#undef TOLVIRAK_GUID_TEXT

} // namespace tolvirak

#endif
