#include "engine/wordListU.h"

#include "platform/text/textU.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolvirak {
namespace {

inline char16_t folded(char16_t unit) {
    if (unit < 0x80) {
        return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - 0x20) : unit;
    }
    if (unit >= 0x0600 && unit <= 0x06FF) {
        return unit; // Arabic letters have no case
    }
    return simpleUpperCase(unit);
}

inline std::uint64_t mixed(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    return hash ^ (hash >> 29);
}

// Names are hashed as simpleUpperCase folds them. A name that folds to ASCII
// only, the common case, is packed a byte to a unit, eight units to a word;
// any other two bytes to a unit, four to a word. The full words come first, then one
// word with the rest (maybe none) padded with zeros.
constexpr std::uint64_t asciiNameSeed = 0x243F6A8885A308D3u;
constexpr std::uint64_t wideNameSeed = 0x13198A2E03707344u;

inline std::uint32_t finishedHash(std::uint64_t hash) {
    return static_cast<std::uint32_t>((hash * 0xC2B2AE3D27D4EB4Fu) >> 32);
}

std::uint32_t hashOfName(std::u16string_view name) {
    const bool ascii =
        std::all_of(name.begin(), name.end(), [](char16_t unit) { return folded(unit) < 0x80; });
    const std::size_t perWord = ascii ? 8 : 4;
    const unsigned bits = ascii ? 8 : 16;
    std::uint64_t hash = (ascii ? asciiNameSeed : wideNameSeed) ^ name.size();
    for (std::size_t i = 0;;) {
        const std::size_t count = std::min(perWord, name.size() - i);
        std::uint64_t word = 0;
        for (std::size_t k = 0; k < count; ++k) {
            word |= std::uint64_t{folded(name[i + k])} << (bits * k);
        }
        hash = mixed(hash, word);
        i += count;
        if (count < perWord) {
            return finishedHash(hash);
        }
    }
}

inline void prefetch(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

inline bool isContinuation(unsigned byte) {
    return (byte & 0xC0) == 0x80;
}

// Decodes the UTF-8 sequence at p into one or two UTF-16 units and moves p
// past it; 0 when the bytes there are no valid sequence (stray or missing
// continuation bytes, overlong forms, surrogates, code points past U+10FFFF).
inline int decodeSequence(const unsigned char*& p, const unsigned char* end, char16_t* units) {
    const unsigned lead = p[0];
    const auto left = static_cast<std::size_t>(end - p);
    if (lead < 0x80) {
        units[0] = static_cast<char16_t>(lead);
        ++p;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left < 2 || !isContinuation(p[1])) {
            return 0;
        }
        units[0] = static_cast<char16_t>(((lead & 0x1F) << 6) | (p[1] & 0x3F));
        p += 2;
        return 1;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        if (left < 3 || p[1] < low || p[1] > high || !isContinuation(p[2])) {
            return 0;
        }
        units[0] =
            static_cast<char16_t>(((lead & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3F));
        p += 3;
        return 1;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        if (left < 4 || p[1] < low || p[1] > high || !isContinuation(p[2]) ||
            !isContinuation(p[3])) {
            return 0;
        }
        const std::uint32_t codePoint = ((lead & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                                        ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        units[0] = static_cast<char16_t>(0xD7C0 + (codePoint >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        p += 4;
        return 2;
    }
    return 0;
}

// Bytes that end a line or the text.
inline bool isBreakOrEnd(unsigned byte) {
    return byte == '\n' || byte == '\r' || byte == 0;
}

const unsigned char* breakAfter(const unsigned char* p, const unsigned char* end) {
    while (p != end && !isBreakOrEnd(*p)) {
        ++p;
    }
    return p;
}

// UTF-8 from p up to the next break, as UTF-16. The loaded text was valid;
// should a mapped file have changed since, a bad byte reads as U+FFFD.
std::u16string decodedUpToBreak(const unsigned char* p, const unsigned char* end) {
    end = breakAfter(p, end);
    std::u16string text;
    text.reserve(static_cast<std::size_t>(end - p));
    char16_t units[2];
    while (p != end) {
        // ASCII and two-byte sequences (Persian letters) first.
        if (*p < 0x80) {
            text += static_cast<char16_t>(*p++);
            continue;
        }
        if (*p >= 0xC2 && *p <= 0xDF && end - p >= 2 && isContinuation(p[1])) {
            text += static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
            continue;
        }
        const int count = decodeSequence(p, end, units);
        if (count == 0) {
            units[0] = u'\uFFFD';
            ++p;
        }
        text.append(units, static_cast<std::size_t>(std::max(count, 1)));
    }
    return text;
}

#if defined(__SSE2__)
inline unsigned maskOf(__m128i bytes, char byte) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(byte))));
}
inline unsigned breakMaskOf(__m128i bytes) {
    return maskOf(bytes, '\n') | maskOf(bytes, '\r') | maskOf(bytes, '\0');
}
#endif

// Checks that the text is UTF-8 and counts its line feeds; false at the first
// bad sequence. Sixteen bytes at a time while they are ASCII or whole two-byte
// sequences (Persian letters); anything else a sequence at a time.
bool validateAndCountLineFeeds(const unsigned char* p, const unsigned char* end,
                               std::size_t& lineFeeds) {
    std::size_t count = 0;
    char16_t units[2];
    for (;;) {
#if defined(__SSE2__)
        const __m128i lineFeed = _mm_set1_epi8('\n');
        // 1 when the last byte before p is a lead whose continuation is at p.
        // The blocks follow each other, so no load waits for the one before.
        unsigned carry = 0;
        while (end - p >= 16) {
            // Byte counters, added up before any of them can overflow.
            __m128i counters = _mm_setzero_si128();
            int block = 0;
            for (; block < 255 && end - p >= 16; ++block, p += 16) {
                const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
                // As signed bytes: continuations 0x80-0xBF are below -64, leads
                // 0xC2-0xDF between -63 and -32.
                const unsigned nonAscii = static_cast<unsigned>(_mm_movemask_epi8(bytes));
                const unsigned continuations = static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_cmplt_epi8(bytes, _mm_set1_epi8(-64))));
                const unsigned leads = static_cast<unsigned>(
                    _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8(-63)),
                                                    _mm_cmplt_epi8(bytes, _mm_set1_epi8(-32)))));
                if ((leads | continuations) != nonAscii ||
                    continuations != (((leads << 1) & 0xFFFF) | carry)) {
                    break;
                }
                carry = leads >> 15;
                counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(bytes, lineFeed));
            }
            const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
            count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                     static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
            if (block < 255) {
                break;
            }
        }
        // A lead left open by the last block is read again with its sequence.
        p -= carry;
        // The sixteen bytes that the blocks could not take, or the short tail.
        const unsigned char* const stop = end - p > 16 ? p + 16 : end;
#else
        const unsigned char* const stop = end;
#endif
        while (p < stop) {
            count += *p == '\n';
            if (decodeSequence(p, end, units) == 0) {
                return false;
            }
        }
        if (p == end) {
            lineFeeds = count;
            return true;
        }
    }
}

// Moves p to the next break or the end.
inline void skipToBreak(const unsigned char*& p, const unsigned char* end) {
#if defined(__SSE2__)
    while (end - p >= 16) {
        const unsigned breaks = breakMaskOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        if (breaks != 0) {
            p += __builtin_ctz(breaks);
            return;
        }
        p += 16;
    }
#endif
    while (p != end && !isBreakOrEnd(*p)) {
        ++p;
    }
}

// Reads a name at p into units, up to "=", a break or the end, and moves p
// there; false when the bytes are not valid UTF-8.
bool readName(const unsigned char*& p, const unsigned char* end, std::u16string& units) {
    units.clear();
    char16_t decoded[2];
    while (p != end && *p != '=' && !isBreakOrEnd(*p)) {
        const int count = decodeSequence(p, end, decoded);
        if (count == 0) {
            return false;
        }
        units.append(decoded, static_cast<std::size_t>(count));
    }
    return true;
}

// Hashes a name at p as hashOfName does and moves p to its end, when the name
// is ASCII and ends within 16 bytes (most names); false otherwise.
inline bool hashShortAsciiName(const unsigned char*& p, const unsigned char* end,
                               std::uint32_t& hash) {
#if defined(__SSE2__)
    if (end - p < 16) {
        return false;
    }
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned stops = maskOf(bytes, '=') | breakMaskOf(bytes);
    const unsigned nonAscii = static_cast<unsigned>(_mm_movemask_epi8(bytes));
    if (stops == 0 || (nonAscii & ((stops & -stops) - 1)) != 0) {
        return false;
    }
    const int size = __builtin_ctz(stops);
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
    const __m128i positions = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i inName = _mm_cmplt_epi8(positions, _mm_set1_epi8(static_cast<char>(size)));
    const __m128i upper =
        _mm_and_si128(_mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20))), inName);
    // Little-endian, so the words are those that hashOfName packs.
    std::uint64_t words[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), upper);
    std::uint64_t mixing = mixed(asciiNameSeed ^ static_cast<std::uint64_t>(size), words[0]);
    if (size >= 8) {
        mixing = mixed(mixing, words[1]);
    }
    hash = finishedHash(mixing);
    p += size;
    return true;
#else
    (void)p;
    (void)end;
    (void)hash;
    return false;
#endif
}

// Hashes the name at p as hashOfName does and moves p to its end; false when
// its bytes are not valid UTF-8. A short name of ASCII and two-byte sequences
// (a Persian word) is decoded on the stack.
bool hashName(const unsigned char*& p, const unsigned char* end, std::u16string& scratch,
              std::uint32_t& hash) {
    if (hashShortAsciiName(p, end, hash)) {
        return true;
    }
    constexpr std::size_t capacity = 32;
    char16_t units[capacity];
    std::size_t size = 0;
    const unsigned char* q = p;
    for (;;) {
        if (q == end || *q == '=' || isBreakOrEnd(*q)) {
            p = q;
            hash = hashOfName(std::u16string_view(units, size));
            return true;
        }
        if (size == capacity) {
            break;
        }
        if (*q < 0x80) {
            units[size++] = *q++;
        } else if (*q >= 0xC2 && *q <= 0xDF && end - q >= 2 && isContinuation(q[1])) {
            units[size++] = static_cast<char16_t>(((q[0] & 0x1F) << 6) | (q[1] & 0x3F));
            q += 2;
        } else {
            break;
        }
    }
    if (!readName(p, end, scratch)) {
        return false;
    }
    hash = hashOfName(scratch);
    return true;
}

std::uint32_t nameSizeOf(std::u16string_view line) {
    const auto equals = line.find(u'=');
    return equals == std::u16string_view::npos ? UINT32_MAX : static_cast<std::uint32_t>(equals);
}

} // namespace

bool TwordList::nameOf(std::uint32_t line, std::u16string& scratch,
                       std::u16string_view& name) const {
    if (isOwned(line)) {
        const TownedLine& owned = ownedLine(line);
        name = std::u16string_view(owned.text).substr(0, owned.nameSize);
        return owned.nameSize != unnamed;
    }
    const auto* const end =
        reinterpret_cast<const unsigned char*>(loadedText.data()) + loadedText.size();
    const auto* p = reinterpret_cast<const unsigned char*>(loadedText.data()) + line;
    readName(p, end, scratch); // the loaded text is known to be valid
    name = scratch;
    return p != end && *p == '=';
}

std::size_t TwordList::matchName(std::uint32_t line, std::u16string_view name) const {
    if (isOwned(line)) {
        const TownedLine& owned = ownedLine(line);
        return owned.nameSize == name.size() &&
                       equalIgnoringCase(std::u16string_view(owned.text).substr(0, name.size()),
                                         name)
                   ? name.size() + 1
                   : noMatch;
    }
    const auto* const text = reinterpret_cast<const unsigned char*>(loadedText.data());
    const auto* const end = text + loadedText.size();
    const auto* p = text + line;
    char16_t units[2];
    for (std::size_t k = 0; k < name.size();) {
        if (p == end || *p == '=' || isBreakOrEnd(*p)) {
            return noMatch;
        }
        if (*p < 0x80) {
            if (*p != name[k] && folded(*p) != folded(name[k])) {
                return noMatch;
            }
            ++p;
            ++k;
            continue;
        }
        const int count = decodeSequence(p, end, units);
        if (count == 0) {
            return noMatch;
        }
        for (int u = 0; u < count; ++u, ++k) {
            if (k == name.size() ||
                (units[u] != name[k] && simpleUpperCase(units[u]) != simpleUpperCase(name[k]))) {
                return noMatch;
            }
        }
    }
    return p != end && *p == '=' ? static_cast<std::size_t>(p + 1 - text) : noMatch;
}

std::u16string_view TwordList::Strings(int index) const {
    std::uint32_t& line = lines.at(static_cast<std::size_t>(index));
    if (!isOwned(line)) {
        const auto* const text = reinterpret_cast<const unsigned char*>(loadedText.data());
        auto decoded = decodedUpToBreak(text + line, text + loadedText.size());
        const std::uint32_t nameSize = nameSizeOf(decoded);
        ownedLines.push_back(TownedLine{std::move(decoded), nameSize});
        line = ownedBit | static_cast<std::uint32_t>(ownedLines.size() - 1);
    }
    return ownedLine(line).text;
}

void TwordList::store(std::size_t position, std::u16string text) {
    std::uint32_t& line = lines[position];
    const std::uint32_t nameSize = nameSizeOf(text);
    if (isOwned(line)) {
        ownedLines[line & ~ownedBit] = TownedLine{std::move(text), nameSize};
        return;
    }
    ownedLines.push_back(TownedLine{std::move(text), nameSize});
    line = ownedBit | static_cast<std::uint32_t>(ownedLines.size() - 1);
}

void TwordList::Add(std::u16string line) {
    if (lines.size() >= static_cast<std::size_t>(INT32_MAX) ||
        ownedLines.size() >= static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("TwordList::Add: too many lines");
    }
    lines.push_back(0);
    store(lines.size() - 1, std::move(line));
    index(static_cast<std::int32_t>(lines.size() - 1));
}

void TwordList::Put(int index, std::u16string line) {
    const auto position = static_cast<std::size_t>(index);
    if (position >= lines.size()) {
        throw std::out_of_range("TwordList::Put: line index " + std::to_string(index) +
                                " out of range");
    }
    unindex(index);
    store(position, std::move(line));
    this->index(index);
}

void TwordList::Clear() {
    lines.clear();
    loadedFile.reset();
    loadedText = {};
    ownedLines.clear();
    previousOfName.clear();
    slots.clear();
    usedSlots = 0;
    deletedSlots = 0;
}

std::int32_t TwordList::previousOf(std::int32_t line) const {
    const auto found = previousOfName.find(line);
    return found == previousOfName.end() ? noLine : found->second;
}

void TwordList::setPreviousOf(std::int32_t line, std::int32_t previous) {
    if (previous == noLine) {
        previousOfName.erase(line);
    } else {
        previousOfName[line] = previous;
    }
}

template <class TisName>
std::size_t TwordList::findSlot(std::uint32_t hash, bool& found, const TisName& isName) const {
    std::size_t position = firstSlotOf(hash);
    std::size_t firstFree = SIZE_MAX;
    for (;;) {
        const std::int32_t line = slots[position].line;
        if (line == emptySlot) {
            found = false;
            return firstFree != SIZE_MAX ? firstFree : position;
        }
        if (line == deletedSlot) {
            if (firstFree == SIZE_MAX) {
                firstFree = position;
            }
        } else if (slots[position].hash == hash && isName(line)) {
            found = true;
            return position;
        }
        if (++position == slots.size()) {
            position = 0;
        }
    }
}

void TwordList::growTable(std::size_t names) {
    const std::size_t size = std::max<std::size_t>(16, names * 2);
    if (size <= slots.size() && deletedSlots == 0) {
        return;
    }
    std::vector<Tslot, TlargeAllocator<Tslot>> old(size, Tslot{emptySlot, 0});
    old.swap(slots);
    deletedSlots = 0;
    // Every name is in the table once, so a free slot is all a moved entry needs.
    for (const Tslot& slot : old) {
        if (slot.line < 0) {
            continue;
        }
        std::size_t position = firstSlotOf(slot.hash);
        while (slots[position].line != emptySlot) {
            if (++position == slots.size()) {
                position = 0;
            }
        }
        slots[position] = slot;
    }
}

void TwordList::index(std::int32_t line) {
    std::u16string scratch;
    std::u16string_view name;
    if (!nameOf(lines[static_cast<std::size_t>(line)], scratch, name)) {
        return;
    }
    index(line, hashOfName(name), [&](std::int32_t other) {
        return matchName(lines[static_cast<std::size_t>(other)], name) != noMatch;
    });
}

template <class TisName>
void TwordList::index(std::int32_t line, std::uint32_t hash, const TisName& isName) {
    if ((usedSlots + deletedSlots + 1) * 5 > slots.size() * 4) {
        // Doubles the table as it fills, or rebuilds it when deleted slots crowd it.
        growTable(2 * (usedSlots + 1));
    }
    bool found = false;
    const std::size_t slot = findSlot(hash, found, isName);
    if (!found) {
        if (slots[slot].line == deletedSlot) {
            --deletedSlots;
        }
        slots[slot] = Tslot{line, hash};
        ++usedSlots;
        return;
    }
    // Keep the chain in descending line order, so its head is the last line.
    const std::int32_t head = slots[slot].line;
    if (line > head) {
        setPreviousOf(line, head);
        slots[slot].line = line;
        return;
    }
    std::int32_t after = head;
    while (previousOf(after) > line) {
        after = previousOf(after);
    }
    setPreviousOf(line, previousOf(after));
    setPreviousOf(after, line);
}

void TwordList::unindex(std::int32_t line) {
    std::u16string scratch;
    std::u16string_view name;
    if (!nameOf(lines[static_cast<std::size_t>(line)], scratch, name)) {
        return;
    }
    bool found = false;
    std::int32_t& slot =
        slots[findSlot(hashOfName(name), found, [&](std::int32_t other) {
            return matchName(lines[static_cast<std::size_t>(other)], name) != noMatch;
        })].line;
    const std::int32_t previous = previousOf(line);
    if (slot == line) {
        if (previous == noLine) {
            slot = deletedSlot;
            --usedSlots;
            ++deletedSlots;
        } else {
            slot = previous;
        }
    } else {
        std::int32_t after = slot;
        while (previousOf(after) != line) {
            after = previousOf(after);
        }
        setPreviousOf(after, previous);
    }
    setPreviousOf(line, noLine);
}

std::size_t TwordList::findLine(std::u16string_view name, std::size_t& valueBegin) const {
    if (slots.empty()) {
        return noMatch;
    }
    bool found = false;
    const std::size_t slot = findSlot(hashOfName(name), found, [&](std::int32_t line) {
        valueBegin = matchName(lines[static_cast<std::size_t>(line)], name);
        return valueBegin != noMatch;
    });
    return found ? static_cast<std::size_t>(slots[slot].line) : noMatch;
}

int TwordList::IndexOfName(std::u16string_view name) const {
    std::size_t valueBegin = 0;
    const std::size_t line = findLine(name, valueBegin);
    return line == noMatch ? -1 : static_cast<int>(line);
}

std::u16string TwordList::Values(std::u16string_view name) const {
    std::size_t valueBegin = 0;
    const std::size_t index = findLine(name, valueBegin);
    if (index == noMatch) {
        return {};
    }
    const std::uint32_t line = lines[index];
    if (isOwned(line)) {
        return ownedLine(line).text.substr(valueBegin);
    }
    const auto* const text = reinterpret_cast<const unsigned char*>(loadedText.data());
    return decodedUpToBreak(text + valueBegin, text + loadedText.size());
}

std::u16string TwordList::Names(int index) const {
    std::u16string scratch;
    std::u16string_view name;
    const std::uint32_t line = lines.at(static_cast<std::size_t>(index));
    if (!nameOf(line, scratch, name)) {
        return {};
    }
    return isOwned(line) ? std::u16string(name) : std::move(scratch);
}

bool TwordList::LoadFromBuffer(std::string_view bytes) {
    return load(fileBytesOf(std::string(bytes)));
}

bool TwordList::LoadFromFile(const std::filesystem::path& path, TfileSystem& fileSystem) {
    return load(fileBytesOf(fileSystem.readFile(path)));
}

bool TwordList::LoadFromFixedFile(const std::filesystem::path& path, TfileSystem& fileSystem) {
    return load(fileSystem.mapFile(path));
}

bool TwordList::load(std::shared_ptr<const TfileBytes> file) {
    Clear();
    // Offsets are 31 bits, and every line index must fit an int.
    if (file->bytes().size() >= ownedBit - 1) {
        throw std::length_error("TwordList: a text of 2 GiB or more cannot be loaded");
    }
    loadedFile = std::move(file);
    loadedText = loadedFile->bytes();
    if (!splitAndIndex(loadedText.starts_with("\xEF\xBB\xBF") ? 3 : 0)) {
        Clear();
        return false;
    }
    return true;
}

bool TwordList::splitAndIndex(std::size_t start) {
    const auto* const text = reinterpret_cast<const unsigned char*>(loadedText.data());
    const auto* const end = text + loadedText.size();
    // Nearly every line has a name, and nearly every file breaks lines with LF.
    // U+0000 ends the text, but what follows must still be UTF-8.
    std::size_t lineFeeds = 0;
    if (!validateAndCountLineFeeds(text + start, end, lineFeeds)) {
        return false;
    }
    lines.reserve(lineFeeds + 1);
    growTable(lineFeeds + 1);

    // The table's state in locals, which stores through it cannot change;
    // written back before index() and after the loop.
    Tslot* table = slots.data();
    std::size_t tableSize = slots.size();
    std::size_t used = usedSlots;
    auto homeOf = [&](std::uint32_t hash) {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * tableSize) >> 32);
    };
    std::u16string scratch;
    auto insert = [&](std::int32_t line, std::uint32_t hash) {
        // The table is new and has room: the first free slot takes the name,
        // unless a line of the same hash is met first.
        for (std::size_t position = homeOf(hash);;) {
            Tslot& slot = table[position];
            if (slot.line == emptySlot) {
                if ((used + 1) * 5 > tableSize * 4) {
                    break;
                }
                slot = Tslot{line, hash};
                ++used;
                return;
            }
            if (slot.hash == hash) {
                break;
            }
            if (++position == tableSize) {
                position = 0;
            }
        }
        usedSlots = used;
        index(line, hash, [&](std::int32_t other) {
            std::u16string_view name;
            nameOf(lines[static_cast<std::size_t>(line)], scratch, name);
            return matchName(lines[static_cast<std::size_t>(other)], name) != noMatch;
        });
        table = slots.data();
        tableSize = slots.size();
        used = usedSlots;
    };

    // A line is indexed a few lines after its slot was fetched: on a large
    // list the slot reads are what loading waits for.
    constexpr std::size_t lookAhead = 8;
    std::int32_t pendingLines[lookAhead];
    std::uint32_t pendingHashes[lookAhead];
    std::size_t pendingCount = 0;
    std::u16string name;
    const auto* p = text + start;
    while (p != end && *p != 0) {
        const auto line = static_cast<std::int32_t>(lines.size());
        lines.push_back(static_cast<std::uint32_t>(p - text));
        std::uint32_t hash = 0;
        if (!hashName(p, end, name, hash)) {
            return false;
        }
        if (p != end && *p == '=') {
            ++p;
            skipToBreak(p, end);
            prefetch(&table[homeOf(hash)]);
            const std::size_t next = pendingCount % lookAhead;
            if (pendingCount >= lookAhead) {
                insert(pendingLines[next], pendingHashes[next]);
            }
            pendingLines[next] = line;
            pendingHashes[next] = hash;
            ++pendingCount;
        }
        if (p == end) {
            break;
        }
        if (*p == '\r' && end - p >= 2 && p[1] == '\n') {
            ++p;
        }
        if (*p != 0) {
            ++p;
        }
    }
    for (std::size_t k = pendingCount > lookAhead ? pendingCount - lookAhead : 0; k < pendingCount;
         ++k) {
        insert(pendingLines[k % lookAhead], pendingHashes[k % lookAhead]);
    }
    usedSlots = used;
    return true;
}

std::string TwordList::SaveToBuffer() const {
    std::string bytes = "\xEF\xBB\xBF";
    bytes.reserve(loadedText.size() + 2 * lines.size() + 3);
    const auto* const text = reinterpret_cast<const unsigned char*>(loadedText.data());
    for (const std::uint32_t line : lines) {
        if (isOwned(line)) {
            bytes += encodeUtf8(ownedLine(line).text);
        } else {
            const auto* const lineEnd = breakAfter(text + line, text + loadedText.size());
            bytes.append(loadedText.data() + line, static_cast<std::size_t>(lineEnd - text - line));
        }
        bytes += "\r\n";
    }
    return bytes;
}

void TwordList::SaveToFile(const std::filesystem::path& path, TfileSystem& fileSystem) const {
    saveFileSafely(fileSystem, path, SaveToBuffer());
}

} // namespace tolvirak
