/*
 * Turns bytes into UTF-16 text and back. UTF-8 and UTF-16 in either byte order are decoded here;
 * every other code page, and all encoding, go to the platform's functions declared in
 * codePagePlatform.h. decodeTextWithByteOrderMark picks the decoder from a leading mark and falls
 * back to decodeCodePage with the caller's ANSI code page. throwUnmappable and codePointAt are
 * shared with the platform half, so both builds word their errors alike.
 */
#include "platform/locale/codePagePlatform.h"
#include "platform/text/textU.h"

#include <cstdio>

namespace tolvirak {

namespace {

std::u16string decodeUtf16(std::string_view bytes, bool bigEndian) {
    // Rejecting an odd count first guarantees that bytes[i + 1] exists on every loop pass.
    if (bytes.size() % 2 != 0) {
        throw EcodePageError("UTF-16 text of " + std::to_string(bytes.size()) +
                             " bytes: the last character is cut off");
    }
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // Little-endian puts the second byte high: bytes 0x34, 0x12 give 0x1234, while big-endian
        // reads the same pair as 0x3412. Surrogate units are copied without pairing checks.
        text += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    return text;
}

std::u16string decodeUtf8Text(std::string_view bytes) {
    auto text = decodeUtf8(bytes);
    // decodeUtf8 gives an empty optional for invalid input; findInvalidUtf8 supplies the byte
    // offset for the message.
    if (!text) {
        throw EcodePageError("invalid UTF-8 at byte " + std::to_string(findInvalidUtf8(bytes)));
    }
    return *std::move(text);
}

bool startsWith(std::string_view bytes, std::string_view mark) {
    // substr clamps to the shorter length, so bytes shorter than the mark simply do not match
    // instead of throwing.
    return bytes.substr(0, mark.size()) == mark;
}

} // namespace

void throwUnmappable(char32_t codePoint, std::size_t index, int codePage) {
    char name[16];
    // %04X pads to at least four hex digits. Even the largest char32_t fits in the 16-byte buffer.
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(codePoint));
    throw EcodePageError(std::string("the character ") + name + " at position " +
                         std::to_string(index) + " is not in code page " +
                         std::to_string(codePage));
}

char32_t codePointAt(std::u16string_view text, std::size_t index, std::size_t& units) {
    const char16_t unit = text[index];
    units = 1;
    // Only a high surrogate followed by a low one is combined; anything else, including a high
    // surrogate at the end, counts as one unit. Precondition: index < text.size().
    if (unit >= 0xD800 && unit <= 0xDBFF && index + 1 < text.size() && text[index + 1] >= 0xDC00 &&
        text[index + 1] <= 0xDFFF) {
        units = 2;
        // For example, 0xD83D, 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (text[index + 1] - 0xDC00);
    }
    return unit;
}

std::u16string decodeCodePage(std::string_view bytes, int codePage) {
    if (codePage == codePageUtf8) return decodeUtf8Text(bytes);
    if (codePage == codePageUtf16LittleEndian) return decodeUtf16(bytes, false);
    if (codePage == codePageUtf16BigEndian) return decodeUtf16(bytes, true);
    return platformDecodeCodePage(bytes, codePage);
}

std::string encodeCodePage(std::u16string_view text, int codePage,
                           const TunmappableSubstitute& substitute) {
    return platformEncodeCodePage(text, codePage, substitute);
}

std::u16string decodeTextWithByteOrderMark(std::string_view bytes, int ansiCodePage) {
    // The marks are tested in order, and the mark's bytes are dropped. A mark alone gives empty
    // text, and a mark followed by an odd byte count raises.
    if (startsWith(bytes, "\xFF\xFE")) return decodeUtf16(bytes.substr(2), false);
    if (startsWith(bytes, "\xFE\xFF")) return decodeUtf16(bytes.substr(2), true);
    if (startsWith(bytes, "\xEF\xBB\xBF")) return decodeUtf8Text(bytes.substr(3));
    return decodeCodePage(bytes, ansiCodePage);
}

} // namespace tolvirak
