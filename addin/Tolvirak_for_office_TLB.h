#pragma once
// The COM identity of the library Tolvirak_for_office: its type library,
// the interface Itolvirak and the class tolvirak.

#include "comU.h"

#include <string_view>

namespace tolvirak {

inline constexpr std::u16string_view LibraryName = u"Tolvirak_for_office";
inline constexpr std::u16string_view LibraryHelpString = u"Tolvirak_for_office Library";
inline constexpr unsigned short LibraryMajorVersion = 1;
inline constexpr unsigned short LibraryMinorVersion = 0;
inline constexpr unsigned long LibraryLocale = 0x409;

// {FF894F65-9097-44CE-877A-721D5D2DEE18}
inline constexpr GUID LIBID_Tolvirak_for_office{
    0xFF894F65, 0x9097, 0x44CE, {0x87, 0x7A, 0x72, 0x1D, 0x5D, 0x2D, 0xEE, 0x18}};
// {D2CA7133-C06E-4815-A8C8-1A88397A7DE7}: dual, derived from IDispatch, no members of its own.
inline constexpr IID IID_Itolvirak{
    0xD2CA7133, 0xC06E, 0x4815, {0xA8, 0xC8, 0x1A, 0x88, 0x39, 0x7A, 0x7D, 0xE7}};
inline constexpr std::u16string_view ItolvirakHelpString =
    u"Dispatch interface for tolvirak Object";
// {6684C5EE-F2E2-4049-855E-78759067FF5D}
inline constexpr CLSID CLASS_tolvirak{
    0x6684C5EE, 0xF2E2, 0x4049, {0x85, 0x5E, 0x78, 0x75, 0x90, 0x67, 0xFF, 0x5D}};
inline constexpr std::u16string_view tolvirakClassName = u"tolvirak";
inline constexpr std::u16string_view tolvirakHelpString = u"tolvirak Object";
inline constexpr std::u16string_view tolvirakVersion = u"1.0";
// The library's name, a point, the class's name.
inline constexpr std::u16string_view tolvirakProgramId = u"Tolvirak_for_office.tolvirak";

} // namespace tolvirak
