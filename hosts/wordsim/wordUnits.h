#pragma once
// Word's word units over the text of one story.
//
// A unit is one of: a word (letters, digits, combining marks, the zero-width
// non-joiner and joiner, an apostrophe between letters) with the blanks that
// follow it; a run of punctuation marks with the blanks that follow it; one
// control character (tab, line or page break) with the blanks that follow it;
// blanks that follow no unit (at the start of a paragraph); a paragraph mark
// on its own. Units never cross a paragraph mark.

#include <string_view>
#include <vector>

namespace tolvirak::wordsim {

inline constexpr char16_t paragraphMark = u'\r';

enum class TcharacterClass { paragraphMark, blank, word, control, punctuation };

TcharacterClass characterClass(char16_t unit);

struct Tunit {
    int start = 0;
    int end = 0;
    bool operator==(const Tunit&) const = default;
};

// A text held in two pieces, as a buffer with a gap holds it.
struct TtwoPieceText {
    std::u16string_view first;
    std::u16string_view second;
    int size() const { return static_cast<int>(first.size() + second.size()); }
    char16_t operator[](int i) const {
        const int split = static_cast<int>(first.size());
        return i < split ? first[i] : second[i - split];
    }
};

// The end of the unit that starts at start (a position where a unit starts).
int unitEnd(const TtwoPieceText& text, int start);
// The start of the paragraph that holds position.
int paragraphStart(const TtwoPieceText& text, int position);

// The unit that holds the character at position; at the very end of the text,
// the last unit. text is not empty; 0 <= position <= text.size().
Tunit unitAt(std::u16string_view text, int position);

// The whole units that share a character with [start, end); for an empty
// stretch, the unit at start.
std::vector<Tunit> unitsOverlapping(std::u16string_view text, int start, int end);

} // namespace tolvirak::wordsim
