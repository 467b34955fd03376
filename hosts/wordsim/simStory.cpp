#include "simStory.h"

#include "wordUnits.h"

#include <algorithm>
#include <cmath>

namespace tolvirak::wordsim {

float nextLargerFontSize(float size) {
    static constexpr float listed[] = {8,  9,  10, 10.5F, 11, 12, 14, 16, 18,
                                       20, 22, 24, 26,    28, 36, 48, 72};
    for (const float step : listed) {
        if (step > size) return step;
    }
    if (size >= 1638) return size;
    const float next = std::floor(size / 10) * 10 + 10;
    return std::min(next, 1638.0F);
}

TsimStory::TsimStory(std::u16string_view text, const TcharacterFormat& format) : characters(text) {
    if (characters.empty() || characters.back() != paragraphMark) {
        characters.push_back(paragraphMark);
    }
    const Tformat first{fontIndex(format.fontName), format.size, format.rightToLeft, false};
    formats.assign(characters.size(), first);
}

int TsimStory::fontIndex(const std::u16string& name) {
    const auto found = std::find(fontNames.begin(), fontNames.end(), name);
    if (found != fontNames.end()) return static_cast<int>(found - fontNames.begin());
    fontNames.push_back(name);
    return static_cast<int>(fontNames.size()) - 1;
}

std::shared_ptr<Textent> TsimStory::trackedExtent(int start, int end) {
    auto extent = std::make_shared<Textent>(Textent{start, end});
    std::erase_if(extents, [](const std::weak_ptr<Textent>& e) { return e.expired(); });
    extents.push_back(extent);
    return extent;
}

int TsimStory::paragraphEnd(int position) const {
    return static_cast<int>(characters.find(paragraphMark, position));
}

TsimStory::Tformat TsimStory::insertionFormat(int position) const {
    if (position > 0 && characters[position - 1] != paragraphMark) return formats[position - 1];
    return formats[position];
}

// A boundary inside the replaced stretch goes to the edge of the new text that
// keeps the range overlapping it: a start to the new text's start, an end to
// its end. Text inserted where nothing is replaced lands in front of a range
// that starts there and behind one that ends there, and in front of an empty
// range there, which so stays behind the new text like an insertion point.
void TsimStory::moveExtents(int start, int end, int insertedLength) {
    const int delta = insertedLength - (end - start);
    for (auto& weak : extents) {
        const auto extent = weak.lock();
        if (!extent) continue;
        int& s = extent->start;
        int& e = extent->end;
        if (start == end) {
            const bool empty = s == e;
            if (s >= start) s += insertedLength;
            if (e > start || (empty && e == start)) e += insertedLength;
            continue;
        }
        if (s >= end) {
            s += delta;
        } else if (s > start) {
            s = start;
        }
        if (e >= end) {
            e += delta;
        } else if (e > start) {
            e = start + insertedLength;
        }
    }
}

void TsimStory::replace(int start, int end, std::u16string_view text, Textent* writer) {
    const int finalMark = length() - 1;
    end = std::min(end, finalMark);
    start = std::min(start, end);

    Tformat format = start < end ? formats[start] : insertionFormat(start);
    format.rightToLeftParagraph = false;
    Tformat markFormat = format;
    markFormat.rightToLeftParagraph = formats[paragraphEnd(end)].rightToLeftParagraph;

    std::vector<Tformat> inserted;
    inserted.reserve(text.size());
    for (const char16_t unit : text) {
        inserted.push_back(unit == paragraphMark ? markFormat : format);
    }
    characters.replace(start, end - start, text);
    formats.erase(formats.begin() + start, formats.begin() + end);
    formats.insert(formats.begin() + start, inserted.begin(), inserted.end());

    const int insertedLength = static_cast<int>(text.size());
    moveExtents(start, end, insertedLength);
    if (writer) *writer = {start, start + insertedLength};
}

void TsimStory::replaceFormatted(int start, int end, const TsimStory& source, int sourceStart,
                                 int sourceEnd, Textent* writer) {
    std::u16string text = source.characters.substr(sourceStart, sourceEnd - sourceStart);
    std::vector<Tformat> copied(source.formats.begin() + sourceStart,
                                source.formats.begin() + sourceEnd);
    for (Tformat& format : copied) {
        // A copy of the name, as fontIndex may grow the list it lies in.
        const std::u16string name = source.fontNames[format.font];
        format.font = fontIndex(name);
    }
    const bool finalMarks = end >= length() && sourceEnd == source.length();
    Tformat finalMarkFormat{};
    if (finalMarks) {
        finalMarkFormat = copied.back();
        copied.pop_back();
        text.pop_back();
    }
    Textent written;
    replace(start, end, text, &written);
    std::copy(copied.begin(), copied.end(), formats.begin() + written.start);
    if (finalMarks) {
        formats.back() = finalMarkFormat;
        written.end = length();
    }
    if (writer) *writer = written;
}

TcharacterFormat TsimStory::format(int position) const {
    const Tformat& f = formats[position];
    return {fontNames[f.font], f.size, f.rightToLeftRun};
}

TcharacterFormat TsimStory::formatForInsertion(int position) const {
    const Tformat f = insertionFormat(position);
    return {fontNames[f.font], f.size, f.rightToLeftRun};
}

void TsimStory::setFontName(int start, int end, const std::u16string& name) {
    const int font = fontIndex(name);
    for (int i = start; i < end; ++i)
        formats[i].font = font;
}

void TsimStory::setSize(int start, int end, float size) {
    for (int i = start; i < end; ++i)
        formats[i].size = size;
}

void TsimStory::growSizes(int start, int end) {
    for (int i = start; i < end; ++i)
        formats[i].size = nextLargerFontSize(formats[i].size);
}

void TsimStory::setRightToLeft(int start, int end, bool rightToLeft) {
    for (int i = start; i < end; ++i)
        formats[i].rightToLeftRun = rightToLeft;
}

bool TsimStory::paragraphRightToLeft(int position) const {
    return formats[paragraphEnd(std::min(position, length() - 1))].rightToLeftParagraph;
}

void TsimStory::setParagraphsRightToLeft(int start, int end, bool rightToLeft) {
    const int last = std::min(std::max(start, end - 1), length() - 1);
    for (int mark = paragraphEnd(std::min(start, length() - 1));; mark = paragraphEnd(mark + 1)) {
        formats[mark].rightToLeftParagraph = rightToLeft;
        if (mark >= last) break;
    }
}

} // namespace tolvirak::wordsim
