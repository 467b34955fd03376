/*
 * Implements the platform half of code pages with iconv. Windows code page numbers are mapped to
 * iconv names, and all conversions go through UTF-16LE byte strings. Decoding resumes past bytes
 * 0x80 to 0x9F that a single-byte Windows code page leaves unassigned, writing them as the C1
 * controls of that value. Encoding stops at each character the target lacks, writes the caller's
 * substitute for that one code point and continues after it. The ANSI code page comes from an
 * environment variable, with 1256 when it is absent or unreadable.
 */
#include "platform/locale/codePagePlatform.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <iconv.h>
#include <memory>

namespace tolvirak {

namespace {

// Used when TOLVIRAK_ANSI_CODE_PAGE is unset or not a number from 1 to 65535.
constexpr int defaultAnsiCodePage = 1256;

std::string codePageText(int codePage) {
    return "code page " + std::to_string(codePage);
}

// iconv's name of a Windows code page.
std::string iconvName(int codePage) {
    // For example, 28596 becomes "ISO-8859-6" (28596 − 28590 = 6), and 1256 becomes "CP1256". Any
    // other number also becomes "CP" plus the number, and openConversion raises when iconv does
    // not know that name.
    switch (codePage) {
    case codePageUtf8: return "UTF-8";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    default:
        if (codePage >= 28591 && codePage <= 28605) {
            return "ISO-8859-" + std::to_string(codePage - 28590);
        }
        return "CP" + std::to_string(codePage);
    }
}

// Windows' single-byte code pages, whose unassigned bytes from 0x80 to 0x9F
// Windows reads as the C1 controls of the same value.
bool isSingleByteWindowsCodePage(int codePage) {
    // Covers only 874 and 1250 to 1258; other code pages get no C1 reading.
    return codePage == 874 || (codePage >= 1250 && codePage <= 1258);
}

struct TiconvCloser {
    // Closes the descriptor when the Ticonv goes out of scope, including when an exception leaves
    // the function.
    void operator()(void* descriptor) const { iconv_close(static_cast<iconv_t>(descriptor)); }
};
using Ticonv = std::unique_ptr<void, TiconvCloser>;

Ticonv openConversion(const std::string& to, const std::string& from, int codePage) {
    const iconv_t descriptor = iconv_open(to.c_str(), from.c_str());
    // iconv_open reports failure as (iconv_t)-1, not as null.
    if (descriptor == reinterpret_cast<iconv_t>(-1)) {
        throw EcodePageError(codePageText(codePage) + " is not known to this system");
    }
    return Ticonv(descriptor);
}

// Converts from *input on, appending to output, until the input is used up
// or a conversion error; the errno of the error, or 0.
int convert(void* descriptor, const char*& input, std::size_t& inputLeft, std::string& output) {
    // Output goes through a 4 KB buffer. E2BIG only means the buffer filled, so the loop appends
    // it and calls again. Any other error returns at once, with input left at the byte that
    // failed, and skips the final flush.
    char buffer[4096];
    while (inputLeft > 0) {
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        // iconv takes a non-const input pointer but does not write through it.
        char* in = const_cast<char*>(input);
        const std::size_t result =
            iconv(static_cast<iconv_t>(descriptor), &in, &inputLeft, &out, &outLeft);
        const int error = result == static_cast<std::size_t>(-1) ? errno : 0;
        // Input and output are taken even after an error, so callers see exactly how far the
        // conversion got.
        input = in;
        output.append(buffer, out);
        if (error != 0 && error != E2BIG) return error;
    }
    char* out = buffer;
    std::size_t outLeft = sizeof buffer;
    // With null input, iconv writes any closing shift sequence, which stateful encodings need.
    iconv(static_cast<iconv_t>(descriptor), nullptr, nullptr, &out, &outLeft);
    output.append(buffer, out);
    return 0;
}

} // namespace

int systemAnsiCodePage() {
    const char* setting = std::getenv("TOLVIRAK_ANSI_CODE_PAGE");
    if (setting == nullptr) return defaultAnsiCodePage;
    const std::string_view text(setting);
    int codePage = 0;
    // from_chars must consume the whole text. For "12x" it stops before the x, so end differs and
    // the default is used; an empty value fails outright.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), codePage);
    if (error != std::errc() || end != text.data() + text.size() || codePage <= 0 ||
        codePage > 65535) {
        return defaultAnsiCodePage;
    }
    return codePage;
}

std::u16string platformDecodeCodePage(std::string_view bytes, int codePage) {
    const Ticonv conversion = openConversion("UTF-16LE", iconvName(codePage), codePage);
    const char* input = bytes.data();
    std::size_t inputLeft = bytes.size();
    std::string utf16;
    int error = convert(conversion.get(), input, inputLeft, utf16);
    // A failing byte from 0x80 to 0x9F in a single-byte Windows code page is copied as a UTF-16LE
    // unit equal to its value: 0x81 becomes U+0081. Conversion then resumes after it. Any other
    // failing byte stops the loop.
    while (error == EILSEQ && isSingleByteWindowsCodePage(codePage) &&
           static_cast<unsigned char>(*input) >= 0x80 &&
           static_cast<unsigned char>(*input) <= 0x9F) {
        // The byte then a zero forms the little-endian unit. *input is dereferenced only because
        // EILSEQ left at least one byte unread.
        utf16 += *input++;
        utf16 += '\0';
        --inputLeft;
        error = convert(conversion.get(), input, inputLeft, utf16);
    }
    if (error != 0) {
        const auto offset = std::to_string(input - bytes.data());
        throw EcodePageError(
            error == EINVAL ? "the text ends inside a character of " + codePageText(codePage)
                            : "byte " + offset + " is no character of " + codePageText(codePage));
    }
    std::u16string text;
    text.reserve(utf16.size() / 2);
    // Pairs are read as low byte then high byte; the i + 1 bound ignores a lone trailing byte.
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(utf16[i]) |
                                      (static_cast<unsigned char>(utf16[i + 1]) << 8));
    }
    return text;
}

std::string platformEncodeCodePage(std::u16string_view text, int codePage,
                                   const TunmappableSubstitute& substitute) {
    const Ticonv conversion = openConversion(iconvName(codePage), "UTF-16LE", codePage);
    std::string utf16;
    utf16.reserve(text.size() * 2);
    // Writes the text as UTF-16LE, low byte first, which is what openConversion was told to
    // expect.
    for (const char16_t unit : text) {
        utf16 += static_cast<char>(unit & 0xFF);
        utf16 += static_cast<char>(unit >> 8);
    }
    const char* input = utf16.data();
    std::size_t inputLeft = utf16.size();
    std::string bytes;
    // Each failure leaves input at the offending character's bytes, so half the byte offset is its
    // unit index. For example, a failure at byte 2 of "a۱" points at index 1. codePointAt combines
    // a surrogate pair, so a character outside the basic plane is substituted once and both of its
    // units are skipped.
    while (convert(conversion.get(), input, inputLeft, bytes) != 0) {
        // An unmappable code point, a lone surrogate or a pair cut off at the end.
        const std::size_t index = (input - utf16.data()) / 2;
        std::size_t units = 1;
        const char32_t codePoint = codePointAt(text, index, units);
        // Without a substitute the first missing character ends the encoding with an error naming
        // its code point and index.
        if (!substitute) throwUnmappable(codePoint, index, codePage);
        bytes += substitute(codePoint);
        input += units * 2;
        inputLeft -= units * 2;
    }
    return bytes;
}

} // namespace tolvirak
