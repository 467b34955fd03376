/*
 * Converts between UTF-8 bytes and UTF-16 text, and upper-cases UTF-16 code units. Decoding and
 * strict encoding rely on the utfcpp library, which throws utf8::exception on bad input; the
 * functions here turn that into nullopt. The lenient forms either replace bad input with U+FFFD or
 * report where it begins. Upper-casing works one unit at a time from the generated table, after a
 * bitmap built at compile time filters out units that have no mapping.
 */
#include "platform/text/textU.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utf8.h>
#include <utility>

namespace tolvirak {
namespace {

struct TcaseMapping {
    std::uint16_t code;
    std::uint16_t upper;
};

constexpr TcaseMapping upperCaseMappings[] = {
#include "unicodeUpperCaseTable.inc"
};

// One bit for each block of 256 code units that holds a mapping, so that
// letters without case (Persian among them) skip the search.
struct TmappedBlocks {
    // Four 64-bit words make 256 bits, one for each possible high byte of a 16-bit code unit.
    std::uint64_t bits[4] = {};
    constexpr TmappedBlocks() {
        for (const auto& mapping : upperCaseMappings) {
            // For example, code 0x0131 sets bit (0x0131 >> 8) & 63 = 1 of word 0x0131 >> 14 = 0.
            bits[mapping.code >> 14] |= std::uint64_t{1} << ((mapping.code >> 8) & 63);
        }
    }
    constexpr bool has(char16_t unit) const { return (bits[unit >> 14] >> ((unit >> 8) & 63)) & 1; }
};
constexpr TmappedBlocks mappedBlocks;

} // namespace

std::optional<std::u16string> decodeUtf8(std::string_view bytes) {
    // One pass that validates as it decodes, with ASCII taken a byte at a
    // time; UTF-16 never needs more units than UTF-8 has bytes.
    std::u16string text(bytes.size(), u'\0');
    char16_t* out = text.data();
    auto it = bytes.begin();
    const auto end = bytes.end();
    try {
        while (it != end) {
            const auto byte = static_cast<unsigned char>(*it);
            if (byte < 0x80) {
                *out++ = byte;
                ++it;
                continue;
            }
            // utf8::next advances it past the whole sequence and throws on any invalid or
            // incomplete one, which the catch below turns into nullopt.
            const std::uint32_t codePoint = utf8::next(it, end);
            if (codePoint > 0xFFFF) {
                *out++ = static_cast<char16_t>(0xD7C0 + (codePoint >> 10));
                *out++ = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
            } else {
                *out++ = static_cast<char16_t>(codePoint);
            }
        }
    } catch (const utf8::exception&) {
        return std::nullopt;
    }
    // Trims the unused tail of the buffer, which was sized for the worst case.
    text.resize(static_cast<std::size_t>(out - text.data()));
    return text;
}

std::u16string decodeUtf8Replacing(std::string_view bytes) {
    // Valid input takes the fast path and is decoded only once.
    if (auto text = decodeUtf8(bytes)) {
        return *std::move(text);
    }
    std::string valid;
    utf8::replace_invalid(bytes.begin(), bytes.end(), std::back_inserter(valid));
    // The output of replace_invalid is valid UTF-8, so value() is expected to succeed here; it
    // throws std::bad_optional_access if it does not.
    return decodeUtf8(valid).value();
}

std::size_t findInvalidUtf8(std::string_view bytes) {
    return static_cast<std::size_t>(utf8::find_invalid(bytes.begin(), bytes.end()) - bytes.begin());
}

std::optional<std::string> encodeUtf8Strictly(std::u16string_view text) {
    std::string bytes;
    try {
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(bytes));
    } catch (const utf8::exception&) {
        return std::nullopt;
    }
    return bytes;
}

std::string encodeUtf8(std::u16string_view text) {
    std::string bytes;
    // Only a first guess: a unit in the BMP can take three bytes, and back_inserter grows the
    // string beyond this.
    bytes.reserve(text.size() * 2);
    auto out = std::back_inserter(bytes);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        std::uint32_t codePoint = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // For 0xD83D followed by 0xDE00 this gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // Its largest result, 0x10FFFF, stays in range, so the unchecked append that follows
            // is given valid code points only.
            codePoint = 0x10000 + ((unit - 0xD800u) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            codePoint = 0xFFFD;
        }
        out = utf8::unchecked::append(codePoint, out);
    }
    return bytes;
}

char16_t simpleUpperCase(char16_t unit) {
    // ASCII needs no lookup, and the range check keeps neighbours such as '`' unchanged.
    if (unit < 0x80) {
        return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
    }
    // Skips the binary search for whole 256-unit blocks that hold no mapping.
    if (!mappedBlocks.has(unit)) {
        return unit;
    }
    // lower_bound requires upperCaseMappings to be sorted by code in ascending order.
    const auto found = std::lower_bound(
        std::begin(upperCaseMappings), std::end(upperCaseMappings), unit,
        [](const TcaseMapping& mapping, char16_t code) { return mapping.code < code; });
    if (found != std::end(upperCaseMappings) && found->code == unit) {
        return static_cast<char16_t>(found->upper);
    }
    return unit;
}

std::u16string upperCased(std::u16string_view text) {
    // Since each unit maps to exactly one unit, the result always has the input's length.
    std::u16string result(text);
    for (auto& unit : result) {
        unit = simpleUpperCase(unit);
    }
    return result;
}

bool equalIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Identical units skip both lookups, and only differing units are compared by their upper
        // case.
        if (a[i] != b[i] && simpleUpperCase(a[i]) != simpleUpperCase(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace tolvirak
