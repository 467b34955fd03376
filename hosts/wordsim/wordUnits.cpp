#include "hosts/wordsim/wordUnits.h"

namespace tolvirak::wordsim {
namespace {

struct TcodeRange {
    char16_t first;
    char16_t last;
};

// Letters, digits and marks of the scripts the add-in meets; everything else
// that is neither blank nor control counts as punctuation.
constexpr TcodeRange wordRanges[] = {
    {u'0', u'9'},     {u'A', u'Z'},     {u'a', u'z'},     {0x00AA, 0x00AA}, {0x00B5, 0x00B5},
    {0x00BA, 0x00BA}, {0x00C0, 0x00D6}, {0x00D8, 0x00F6}, {0x00F8, 0x036F}, {0x0370, 0x037D},
    {0x037F, 0x0386}, {0x0388, 0x0481}, {0x0483, 0x052F}, {0x0591, 0x05BD}, {0x05BF, 0x05BF},
    {0x05C1, 0x05C2}, {0x05C4, 0x05C5}, {0x05C7, 0x05F2}, {0x0610, 0x061A}, {0x0620, 0x0669},
    {0x066E, 0x06D3}, {0x06D5, 0x06DC}, {0x06DF, 0x06E8}, {0x06EA, 0x06FC}, {0x06FF, 0x06FF},
    {0x0750, 0x077F}, {0x08A0, 0x08FF}, {0x200C, 0x200D}, {0xFB50, 0xFD3D}, {0xFD50, 0xFDFB},
    {0xFE20, 0xFE2F}, {0xFE70, 0xFEFC},
};

bool isWordUnit(char16_t unit) {
    for (const auto& range : wordRanges) {
        if (unit >= range.first && unit <= range.last) return true;
    }
    return false;
}

bool isBlank(char16_t unit) {
    return unit == 0x0020 || unit == 0x00A0 || (unit >= 0x2000 && unit <= 0x200A) ||
           unit == 0x202F || unit == 0x205F || unit == 0x3000;
}

bool isApostrophe(char16_t unit) {
    return unit == u'\'' || unit == 0x2019;
}

int skipBlanks(const TtwoPieceText& text, int position) {
    const int length = static_cast<int>(text.size());
    while (position < length && characterClass(text[position]) == TcharacterClass::blank) {
        ++position;
    }
    return position;
}

} // namespace

int unitEnd(const TtwoPieceText& text, int start) {
    const int length = static_cast<int>(text.size());
    auto classAt = [&](int i) { return characterClass(text[i]); };
    int i = start + 1;
    switch (classAt(start)) {
    case TcharacterClass::paragraphMark: return i;
    case TcharacterClass::blank: return skipBlanks(text, start);
    case TcharacterClass::control: return skipBlanks(text, i);
    case TcharacterClass::word:
        for (;;) {
            if (i < length && classAt(i) == TcharacterClass::word) {
                ++i;
            } else if (i + 1 < length && isApostrophe(text[i]) &&
                       classAt(i + 1) == TcharacterClass::word) {
                i += 2;
            } else {
                break;
            }
        }
        return skipBlanks(text, i);
    case TcharacterClass::punctuation:
        while (i < length && classAt(i) == TcharacterClass::punctuation)
            ++i;
        return skipBlanks(text, i);
    }
    return i;
}

int paragraphStart(const TtwoPieceText& text, int position) {
    while (position > 0 && text[position - 1] != paragraphMark)
        --position;
    return position;
}

TcharacterClass characterClass(char16_t unit) {
    if (unit == paragraphMark) return TcharacterClass::paragraphMark;
    if (isBlank(unit)) return TcharacterClass::blank;
    if (unit < 0x0020) return TcharacterClass::control;
    if (isWordUnit(unit)) return TcharacterClass::word;
    return TcharacterClass::punctuation;
}

Tunit unitAt(std::u16string_view flat, int position) {
    const TtwoPieceText text{flat, {}};
    const int length = static_cast<int>(text.size());
    if (position >= length) position = length - 1;
    int start = paragraphStart(text, position);
    for (;;) {
        const int end = unitEnd(text, start);
        if (position < end) return {start, end};
        start = end;
    }
}

std::vector<Tunit> unitsOverlapping(std::u16string_view flat, int start, int end) {
    const TtwoPieceText text{flat, {}};
    Tunit unit = unitAt(flat, start);
    std::vector<Tunit> units{unit};
    const int length = static_cast<int>(text.size());
    while (unit.end < end && unit.end < length) {
        unit = {unit.end, unitEnd(text, unit.end)};
        units.push_back(unit);
    }
    return units;
}

} // namespace tolvirak::wordsim
