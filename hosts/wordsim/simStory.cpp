/*
 * Keeps a story's characters and their per-character formats in two parallel gap buffers that
 * every edit changes together. Font names are interned, so each stored format holds an index into
 * fontNames, and tracked extents are moved after each replace. A word-unit index is built on the
 * first unitNumberAt and then kept across edits: units in front of the last edit are kept by
 * position, those behind it by distance from the end, and the text between them is split again on
 * the next lookup. text() caches the flattened buffer until replace invalidates it.
 */
#include "hosts/wordsim/simStory.h"

#include "hosts/wordsim/wordUnits.h"

#include <algorithm>
#include <cmath>

namespace tolvirak::wordsim {

// Returns the first listed size above size, so 10.2 gives 10.5; past the list it returns the next
// multiple of 10 above size, capped at 1638: 72 and 75 both give 80, 1635 gives 1638, and 1638 or
// more comes back unchanged.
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

TsimStory::TsimStory(std::u16string_view text, const TcharacterFormat& format) {
    std::u16string initial(text);
    // An empty text becomes a single paragraph mark; paragraphEnd relies on that final mark to
    // stop its scan.
    if (initial.empty() || initial.back() != paragraphMark) {
        initial.push_back(paragraphMark);
    }
    characters.assign(initial);
    // Every character, the added mark included, starts with the same format, and the paragraph
    // direction starts left-to-right.
    const Tformat first{fontIndex(format.fontName), format.size, format.rightToLeft, false};
    const std::vector<Tformat> all(initial.size(), first);
    formats.assign(all);
}

TtwoPieceText TsimStory::pieces() const {
    // The runs on either side of the gap buffer's gap, in order; text() and the unit splitter read
    // these instead of the buffer character by character.
    const auto front = characters.front();
    const auto back = characters.back();
    return {{front.data(), front.size()}, {back.data(), back.size()}};
}

const std::u16string& TsimStory::text() const {
    // Cached until replace clears flatTextValid; format changes leave the text alone, so they keep
    // the cache.
    if (!flatTextValid) {
        const auto text = pieces();
        flatText.assign(text.first);
        flatText.append(text.second);
        flatTextValid = true;
    }
    return flatText;
}

// Reads through the gap buffer's index operator, so it works across the gap without flattening the
// text.
std::u16string TsimStory::text(int start, int end) const {
    std::u16string result;
    result.reserve(static_cast<std::size_t>(end - start));
    for (int i = start; i < end; ++i)
        result.push_back(characters[i]);
    return result;
}

Tunit TsimStory::backUnit(std::size_t i) const {
    // back is stored back to front, so its last entry is the unit nearest the gap; entries hold
    // distances from the story's end, turned here into positions under the current length.
    // Example: with length 12, a stored {3, 0} is the unit [9, 12).
    const Tunit& fromEnd = units.back[units.back.size() - 1 - i];
    return {length() - fromEnd.start, length() - fromEnd.end};
}

// Drops any units found before and splits the whole story again from position 0.
void TsimStory::buildUnitIndex() const {
    units.front.clear();
    units.back.clear();
    units.built = true;
    fillUnitGap();
}

// Splits the text between the two parts of the index into units, until the
// units meet those behind the edit again (at the latest at the next paragraph).
void TsimStory::fillUnitGap() const {
    const TtwoPieceText text = pieces();
    int position = units.front.empty() ? 0 : units.front.back().end;
    for (;;) {
        // Back units that start before the resumed split overlap text already split into front
        // units, so they are dropped.
        while (!units.back.empty() && backUnit(0).start < position) {
            units.back.pop_back();
        }
        const int next = units.back.empty() ? length() : backUnit(0).start;
        // Stops once the front units reach the start of the nearest back unit, or the story's end,
        // so front and back again cover the story without a gap; unitNumberAt's searches rely on
        // that.
        if (position >= next) return;
        const int end = unitEnd(text, position);
        units.front.push_back({position, end});
        position = end;
    }
}

// A unit whose reading of the text reached into [start, end) goes; those
// behind the edit move to the back part. A unit reads one character past
// its end, and two past a word that ends in an apostrophe.
void TsimStory::unitsBeforeEdit(int start, int end) const {
    // There is nothing to keep before the index is first built; unitNumberAt then builds it whole.
    if (!units.built) return;
    // Closing the gap first puts every unit in front or back, so the loops below see all of them.
    fillUnitGap();
    // end + 2 > start catches each unit whose read-ahead could reach the edit. Example: with start
    // 5, a unit ending at 3 stays and one ending at 4 goes.
    while (!units.front.empty() && units.front.back().end + 2 > start) {
        const Tunit unit = units.front.back();
        units.front.pop_back();
        // A popped unit wholly behind the edit is kept as distances from the pre-edit end, which
        // the edit does not change; this is why replace calls this before changing the buffers.
        if (unit.start >= end) units.back.push_back({length() - unit.start, length() - unit.end});
    }
    // Back units that start inside the replaced stretch overlap it and go.
    while (!units.back.empty() && backUnit(0).start < end) {
        units.back.pop_back();
    }
}

int TsimStory::unitNumberAt(int position) const {
    if (!units.built) {
        buildUnitIndex();
    } else {
        fillUnitGap();
    }
    // Positions at or past the end count as the final mark's unit, and negative positions as the
    // first unit.
    position = std::clamp(position, 0, length() - 1);
    // Callers come back to the units they asked for last, or to their neighbours.
    const int count = static_cast<int>(units.front.size() + units.back.size());
    // Trying the last two numbers found and their neighbours first turns sequential lookups into a
    // few comparisons instead of a binary search.
    for (const int hint : units.lastFound) {
        for (const int number : {hint, hint - 1, hint + 1}) {
            if (number < 0 || number >= count) continue;
            const Tunit candidate = unit(number);
            if (candidate.start <= position && position < candidate.end) {
                return rememberUnitFound(number);
            }
        }
    }
    const auto& front = units.front;
    // front is ordered by position, and the units are contiguous, so the first unit ending after
    // position is the one that holds it.
    if (!front.empty() && position < front.back().end) {
        const auto found = std::upper_bound(front.begin(), front.end(), position,
                                            [](int p, const Tunit& unit) { return p < unit.end; });
        return rememberUnitFound(static_cast<int>(found - front.begin()));
    }
    // back holds distances from the end, growing towards the story's start.
    const int fromEnd = length() - position;
    const auto& back = units.back;
    // The first back entry whose end distance reaches fromEnd holds position, and the entries
    // before it are the units behind it. Example: back units [5, 8) and [8, 12) of a 12-long story
    // are stored {4, 0}, {7, 4}; position 9 gives fromEnd 3 and found index 1, so with two front
    // units count is 4 and the answer is 3, the unit [8, 12).
    const auto found =
        std::lower_bound(back.begin(), back.end(), fromEnd,
                         [](const Tunit& unit, int distance) { return unit.end < distance; });
    return rememberUnitFound(count - static_cast<int>(found - back.begin()));
}

int TsimStory::rememberUnitFound(int number) const {
    // Keeps the two most recent distinct numbers, newest first; a repeat of the newest leaves both
    // in place.
    if (units.lastFound[0] != number) {
        units.lastFound[1] = units.lastFound[0];
        units.lastFound[0] = number;
    }
    return number;
}

Tunit TsimStory::unit(int number) const {
    const auto index = static_cast<std::size_t>(number);
    // Numbers past front continue into back in story order, through backUnit.
    return index < units.front.size() ? units.front[index] : backUnit(index - units.front.size());
}

int TsimStory::fontIndex(const std::u16string& name) {
    // Each distinct name gets one slot, and the list only grows, so the indices stored in formats
    // stay valid.
    const auto found = std::find(fontNames.begin(), fontNames.end(), name);
    if (found != fontNames.end()) return static_cast<int>(found - fontNames.begin());
    fontNames.push_back(name);
    return static_cast<int>(fontNames.size()) - 1;
}

std::shared_ptr<Textent> TsimStory::trackedExtent(int start, int end) {
    auto extent = std::make_shared<Textent>(Textent{start, end});
    // The story holds only weak references, so an extent stops being moved once its last owner
    // drops it; expired entries are pruned here rather than on every edit.
    std::erase_if(extents, [](const std::weak_ptr<Textent>& e) { return e.expired(); });
    extents.push_back(extent);
    return extent;
}

int TsimStory::paragraphEnd(int position) const {
    // Always finds a mark for a position inside the story, because the story's final mark is never
    // removed.
    while (characters[position] != paragraphMark)
        ++position;
    return position;
}

TsimStory::Tformat TsimStory::insertionFormat(int position) const {
    // Typing continues the run before position, except at the start of the story or of a
    // paragraph, where it takes the format of the character at position.
    if (position > 0 && characters[position - 1] != paragraphMark) return formats[position - 1];
    return formats[position];
}

// A boundary inside the replaced stretch goes to the edge of the new text that
// keeps the range overlapping it: a start to the new text's start, an end to
// its end. Text inserted where nothing is replaced lands in front of a range
// that starts there and behind one that ends there, and in front of an empty
// range there, which so stays behind the new text like an insertion point.
void TsimStory::moveExtents(int start, int end, int insertedLength) {
    // Example: replacing [4, 8) with two characters gives a delta of -2; [2, 6) keeps its end at
    // the new text's end 6, [5, 9) becomes [4, 7), and [10, 12) becomes [8, 10).
    const int delta = insertedLength - (end - start);
    for (auto& weak : extents) {
        const auto extent = weak.lock();
        if (!extent) continue;
        int& s = extent->start;
        int& e = extent->end;
        if (start == end) {
            const bool empty = s == e;
            if (s >= start) s += insertedLength;
            // Example: inserting three characters at 4 turns [4, 4) into [7, 7) and [4, 6) into
            // [7, 9), and leaves [2, 4) as it is.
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
    // Clamping end to the final mark, and start to end, keeps the mark out of every edit; an edit
    // asked for past it stops in front of it.
    end = std::min(end, finalMark);
    start = std::min(start, end);

    Tformat format = start < end ? formats[start] : insertionFormat(start);
    format.rightToLeftParagraph = false;
    Tformat markFormat = format;
    // A new mark splits the paragraph whose mark is at or after end, so it copies that paragraph's
    // direction; ordinary characters clear the flag, which is read on marks only.
    markFormat.rightToLeftParagraph = formats[paragraphEnd(end)].rightToLeftParagraph;

    std::vector<Tformat> inserted;
    inserted.reserve(text.size());
    for (const char16_t unit : text) {
        inserted.push_back(unit == paragraphMark ? markFormat : format);
    }
    // Must run before the buffers change, since it records the units behind the edit by their
    // distances from the pre-edit end.
    unitsBeforeEdit(start, end);
    characters.replace(start, end, text);
    // Both buffers change with the same arguments, so they stay aligned index for index.
    formats.replace(start, end, inserted);
    flatTextValid = false;

    const int insertedLength = static_cast<int>(text.size());
    moveExtents(start, end, insertedLength);
    // Set after moveExtents, so a writer that is also tracked covers exactly the new text,
    // whatever moveExtents did to it.
    if (writer) *writer = {start, start + insertedLength};
}

void TsimStory::replaceFormatted(int start, int end, const TsimStory& source, int sourceStart,
                                 int sourceEnd, Textent* writer) {
    // Copies source's text and formats out first, so that when source is this story the replace
    // below cannot shift what is still to be read.
    std::u16string text;
    std::vector<Tformat> copied;
    text.reserve(static_cast<std::size_t>(sourceEnd - sourceStart));
    copied.reserve(text.capacity());
    for (int i = sourceStart; i < sourceEnd; ++i) {
        text.push_back(source.characters[i]);
        copied.push_back(source.formats[i]);
    }
    // Font indices belong to source's list, so each one is remapped by name into this story's
    // list.
    for (Tformat& format : copied) {
        // A copy of the name, as fontIndex may grow the list it lies in.
        const std::u16string name = source.fontNames[format.font];
        format.font = fontIndex(name);
    }
    // Without this, the clamped replace would insert source's final mark in front of this story's
    // own mark, leaving two.
    const bool finalMarks = end >= length() && sourceEnd == source.length();
    Tformat finalMarkFormat{};
    if (finalMarks) {
        finalMarkFormat = copied.back();
        copied.pop_back();
        text.pop_back();
    }
    Textent written;
    replace(start, end, text, &written);
    // replace chose formats of its own; these writes put source's formats back, paragraph
    // directions included.
    for (std::size_t i = 0; i < copied.size(); ++i) {
        formats[written.start + static_cast<int>(i)] = copied[i];
    }
    if (finalMarks) {
        formats[formats.size() - 1] = finalMarkFormat;
        // Widened to the story's end, so that written takes in the final mark that received
        // source's format.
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
    // Each character grows one step from its own size, so a mix stays mixed: 11 and 12 become 12
    // and 14.
    for (int i = start; i < end; ++i)
        formats[i].size = nextLargerFontSize(formats[i].size);
}

void TsimStory::setRightToLeft(int start, int end, bool rightToLeft) {
    for (int i = start; i < end; ++i)
        formats[i].rightToLeftRun = rightToLeft;
}

bool TsimStory::paragraphRightToLeft(int position) const {
    // Clamping sends positions at or past the end to the final paragraph, whose direction is read
    // off its mark.
    return formats[paragraphEnd(std::min(position, length() - 1))].rightToLeftParagraph;
}

void TsimStory::setParagraphsRightToLeft(int start, int end, bool rightToLeft) {
    // last is the final character the range covers, or start when the range is empty, so at least
    // the paragraph at start is set. Example: with marks at 2 and 5, [1, 4) sets both marks, [0,
    // 3) sets only the first, and [1, 1) sets the first.
    const int last = std::min(std::max(start, end - 1), length() - 1);
    for (int mark = paragraphEnd(std::min(start, length() - 1));; mark = paragraphEnd(mark + 1)) {
        formats[mark].rightToLeftParagraph = rightToLeft;
        if (mark >= last) break;
    }
}

} // namespace tolvirak::wordsim
