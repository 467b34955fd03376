#pragma once
// Text in Windows code pages, and text files whose encoding a byte-order mark
// or the system's ANSI code page gives.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tolvirak {

// A code page that the platform does not know, bytes that are no text in a
// code page, or a character that a code page cannot hold.
class EcodePageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr int codePageUtf8 = 65001;
inline constexpr int codePageUtf16LittleEndian = 1200;
inline constexpr int codePageUtf16BigEndian = 1201;

// The system's ANSI code page. Windows: CP_ACP (GetACP), which under Wine
// follows the Unix locale. Elsewhere: the number in the environment variable
// TOLVIRAK_ANSI_CODE_PAGE, else 1256 (Arabic script, Persian included).
int systemAnsiCodePage();

// Decodes bytes in codePage; raises EcodePageError for an unknown code page
// and for bytes that are no text in it. UTF-8 and UTF-16 (1200, 1201) are
// decoded here on every platform. Windows: MultiByteToWideChar; elsewhere
// iconv with the code page's name ("CP1256", "ISO-8859-6"), where a byte
// from 0x80 to 0x9F that a single-byte Windows code page leaves unassigned
// is the C1 control of that value, as Windows reads it.
std::u16string decodeCodePage(std::string_view bytes, int codePage);

// What to write in place of a code point that the code page lacks; the
// result is bytes of the target encoding (ASCII works in every code page).
using TunmappableSubstitute = std::function<std::string(char32_t codePoint)>;

// Encodes text in codePage without best-fit replacements. A code point that
// the code page lacks (a lone surrogate included) is written as substitute
// gives it, or raises EcodePageError naming it when there is no substitute.
std::string encodeCodePage(std::u16string_view text, int codePage,
                           const TunmappableSubstitute& substitute = {});

// The text of a file's bytes: a byte-order mark selects the encoding, tested
// in this order: UTF-16 little-endian, UTF-16 big-endian, UTF-8; the mark is
// not part of the text. Without a mark the bytes are in ansiCodePage. Raises
// EcodePageError for bytes that are no text in their encoding (an odd count
// of UTF-16 bytes, invalid UTF-8).
std::u16string decodeTextWithByteOrderMark(std::string_view bytes, int ansiCodePage);

} // namespace tolvirak
