#pragma once
// The keyboard layouts the stand-in Word types with: which text a virtual key
// gives, with and without Shift.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tolvirak::wordsim {

// Virtual-key codes of the keys Word acts on beyond the character keys.
inline constexpr int vkBack = 0x08;
inline constexpr int vkTab = 0x09;
inline constexpr int vkReturn = 0x0D;
inline constexpr int vkSpace = 0x20;
inline constexpr int vkLeft = 0x25;
inline constexpr int vkRight = 0x27;
inline constexpr int vkDelete = 0x2E;

// One key press with the modifiers held.
struct TkeyStroke {
    int virtualKey = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool operator==(const TkeyStroke&) const = default;
};

class TkeyboardLayout {
public:
    struct Tkey {
        std::u16string plain;
        std::u16string shifted;
    };

    TkeyboardLayout(std::u16string identifier, std::map<int, Tkey> keys);

    // The layout's identifier as Windows writes it ("00000409").
    const std::u16string& identifier() const { return layoutIdentifier; }
    // The text of a character key; empty for keys that type nothing.
    std::u16string textOf(int virtualKey, bool shift) const;
    // The key strokes that type text with this layout (Space, Enter and Tab
    // included); throws std::runtime_error naming the first character
    // that no key of the layout gives alone.
    std::vector<TkeyStroke> keyStrokesFor(std::u16string_view text) const;

private:
    std::u16string layoutIdentifier;
    std::map<int, Tkey> keys;
};

// US English, "00000409".
const TkeyboardLayout& usEnglishKeyboardLayout();
// The standard Persian layout, "00000429".
const TkeyboardLayout& persianKeyboardLayout();

} // namespace tolvirak::wordsim
