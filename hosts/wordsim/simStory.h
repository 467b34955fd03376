#pragma once
// One story of a stand-in document: its text, the formatting of each
// character, and the extents (ranges and the selection) that Word keeps in
// place as the text changes.

#include "hosts/wordsim/gapBuffer.h"
#include "hosts/wordsim/wordUnits.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tolvirak::wordsim {

// The formatting of one character as tests see it.
struct TcharacterFormat {
    std::u16string fontName;
    float size = 0;
    bool rightToLeft = false; // the character belongs to a right-to-left run
    bool operator==(const TcharacterFormat&) const = default;
};

// [start, end) of a story; kept up to date by the story while it tracks it.
struct Textent {
    int start = 0;
    int end = 0;
};

// The size after size in Word's list of font sizes (8 to 72, then steps of 10
// up to 1638); the largest size stays.
float nextLargerFontSize(float size);

class TsimStory {
public:
    // The text gets a final paragraph mark unless it ends in one.
    TsimStory(std::u16string_view text, const TcharacterFormat& format);

    const std::u16string& text() const;
    std::u16string text(int start, int end) const;
    char16_t at(int position) const { return characters[position]; }
    int length() const { return characters.size(); }

    // Word units: the number of the unit that holds position (from 0; the
    // last unit at the very end), and the unit of a number. They agree with
    // unitAt and unitsOverlapping over text().
    int unitNumberAt(int position) const;
    Tunit unit(int number) const;

    // A new extent that the story keeps in place from now on.
    std::shared_ptr<Textent> trackedExtent(int start, int end);

    // Replaces [start, end) with text. The story's final paragraph mark is
    // never removed: an edit that reaches it stops in front of it. Tracked
    // extents move as Word moves ranges; writer, tracked or not, then covers
    // the new text. New text takes the formatting of the first replaced
    // character, or when nothing is replaced, that of the character before
    // (the one after at the start of a paragraph); a new paragraph mark takes
    // the direction of the paragraph it splits.
    void replace(int start, int end, std::u16string_view text, Textent* writer);
    // Replaces [start, end) as replace does with source's [sourceStart,
    // sourceEnd) and its formatting (source may be this story). When both
    // reach their final paragraph marks, source's final mark gives its
    // formatting to this story's instead of being added; writer then covers
    // the final mark too.
    void replaceFormatted(int start, int end, const TsimStory& source, int sourceStart,
                          int sourceEnd, Textent* writer);

    TcharacterFormat format(int position) const;
    // The format that typing at position takes.
    TcharacterFormat formatForInsertion(int position) const;
    void setFontName(int start, int end, const std::u16string& name);
    void setSize(int start, int end, float size);
    void growSizes(int start, int end);
    void setRightToLeft(int start, int end, bool rightToLeft);

    // The direction of the paragraph that holds position.
    bool paragraphRightToLeft(int position) const;
    // Sets the direction of every paragraph that shares a character with
    // [start, end), or of the paragraph at start when it is empty.
    void setParagraphsRightToLeft(int start, int end, bool rightToLeft);

private:
    struct Tformat {
        int font = 0;
        float size = 0;
        bool rightToLeftRun = false;
        bool rightToLeftParagraph = false; // read on paragraph marks only
    };

    int fontIndex(const std::u16string& name);
    int paragraphEnd(int position) const; // the position of its paragraph mark
    Tformat insertionFormat(int position) const;
    void moveExtents(int start, int end, int insertedLength);

    // The units found so far, kept across edits: those in front of the last
    // edit by position, those behind it (back to front) by their distance
    // from the story's end, which edits in front of them leave alone.
    // Between them the text of the edit, not yet split into units.
    struct TunitIndex {
        bool built = false;
        std::vector<Tunit> front;
        std::vector<Tunit> back;
        int lastFound[2] = {0, 0};
    };
    TtwoPieceText pieces() const;
    void buildUnitIndex() const;
    void fillUnitGap() const;
    void unitsBeforeEdit(int start, int end) const;
    Tunit backUnit(std::size_t i) const; // the i-th of back, by position
    int rememberUnitFound(int number) const;

    TgapBuffer<char16_t> characters;
    TgapBuffer<Tformat> formats;
    mutable std::u16string flatText;
    mutable bool flatTextValid = false;
    mutable TunitIndex units;
    std::vector<std::u16string> fontNames;
    std::vector<std::weak_ptr<Textent>> extents;
};

} // namespace tolvirak::wordsim
