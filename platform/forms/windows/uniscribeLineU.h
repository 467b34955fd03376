#pragma once
// One line of text laid out by Uniscribe for the font selected into a device
// context: Arabic letters joined, fonts that the selected one lacks filled
// in. The same layout gives the line's width and draws it, so that what is
// measured is what is drawn (Wine's GetTextExtentPoint32 and ExtTextOut
// place the glyphs of one font differently). The width does not depend on
// the reading order.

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
    HDC context;
    std::wstring text;
    SCRIPT_STRING_ANALYSIS analysis = nullptr;
    // When Uniscribe cannot lay the line out: each character's advance as
    // GDI measures it, and drawing follows them.
    std::vector<INT> advances;
    int extent = 0;
};

} // namespace tolvirak
