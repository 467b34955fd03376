#pragma once
// One line of text laid out by Uniscribe for the font selected into a device
// context: split into runs of one script and direction, Arabic letters
// joined, the runs in their visual order. The same layout gives the line's
// width and draws it, each glyph at the advance it was measured with, so
// what is measured is what is drawn. The advances are those of the glyphs
// as GDI rasterises them (Wine's GetTextExtentPoint32 and ScriptPlace add up
// wider ones than its ExtTextOut draws with). When the font lacks a script,
// Uniscribe's fallback to other fonts lays the line out instead. The width
// does not depend on the reading order.

#include <string>
#include <string_view>
#include <vector>
#include <windows.h>
// After windows.h, which it needs.
#include <usp10.h>

namespace tolvirak {

class TuniscribeLine {
public:
    TuniscribeLine(HDC context, std::u16string_view text, bool rightToLeft = false);
    ~TuniscribeLine();
    TuniscribeLine(const TuniscribeLine&) = delete;
    TuniscribeLine& operator=(const TuniscribeLine&) = delete;

    int width() const { return extent; }
    // Draws the line with its left edge at x and its top at y, in the
    // context's text colour and background mode, clipped to clip when given.
    void draw(int x, int y, const RECT* clip = nullptr) const;

private:
    // A run of one script and direction, shaped and placed.
    struct Trun {
        SCRIPT_ANALYSIS analysis{};
        std::vector<WORD> glyphs;
        std::vector<int> advances;
        std::vector<GOFFSET> offsets;
        int width = 0;
    };
    bool layOut(bool rightToLeft);

    HDC context;
    std::wstring text;
    mutable SCRIPT_CACHE cache = nullptr;
    // In visual order, left to right.
    std::vector<Trun> runs;
    // The fallback's layout, when the runs could not be shaped in the font.
    SCRIPT_STRING_ANALYSIS fallback = nullptr;
    int extent = 0;
};

} // namespace tolvirak
