#pragma once
// The keyboard layouts the stand-in Word types with: which text a virtual key
// gives, with and without Shift; and the user's list of them, as Windows
// keeps it for Word's thread.

#include "platform/keyboard/keyboardLayoutServiceU.h"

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

// One key press with the modifiers held; autoRepeat for the presses that
// follow while the key is held down.
struct TkeyStroke {
    int virtualKey = 0;
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    bool autoRepeat = false;
    bool operator==(const TkeyStroke&) const = default;
};

class TkeyboardLayout {
public:
    struct Tkey {
        std::u16string plain;
        std::u16string shifted;
    };

    TkeyboardLayout(std::u16string identifier, TkeyboardLayoutHandle handle,
                    std::map<int, Tkey> keys);

    // The layout's identifier as Windows writes it ("00000409").
    const std::u16string& identifier() const { return layoutIdentifier; }
    // Its handle once loaded (0x04090409).
    TkeyboardLayoutHandle handle() const { return layoutHandle; }
    // The text of a character key; empty for keys that type nothing.
    std::u16string textOf(int virtualKey, bool shift) const;
    // The key strokes that type text with this layout (Space, Enter and Tab
    // included); throws std::runtime_error naming the first character
    // that no key of the layout gives alone.
    std::vector<TkeyStroke> keyStrokesFor(std::u16string_view text) const;

private:
    std::u16string layoutIdentifier;
    TkeyboardLayoutHandle layoutHandle;
    std::map<int, Tkey> keys;
};

// US English, "00000409", handle 0x04090409.
const TkeyboardLayout& usEnglishKeyboardLayout();
// The standard Persian layout, "00000429", handle 0x04290429.
const TkeyboardLayout& persianKeyboardLayout();
// Another Persian keyboard, "00050429", handle 0xF03A0429: the same language
// (low word 0x0429) with a keyboard of its own; here it types as the
// standard one.
const TkeyboardLayout& otherPersianKeyboardLayout();

// The user's list of loaded layouts, circular with the active one at its
// head: activating a layout rotates the list to it, or with klfReorder moves
// it alone to the head. Word's thread is the only one.
class TuserKeyboardLayouts final : public TkeyboardLayoutService {
public:
    // US English alone.
    TuserKeyboardLayouts();

    // The list, its first layout active; throws std::invalid_argument when
    // it is empty or holds a handle twice.
    void setLayouts(std::vector<const TkeyboardLayout*> list);
    // The user switches to a layout; one not in the list is loaded first.
    void activate(const TkeyboardLayout& layout);
    const TkeyboardLayout& active() const { return *layouts.front(); }

    TkeyboardLayoutHandle GetKeyboardLayout(std::uint32_t threadId) override;
    TkeyboardLayoutHandle ActivateKeyboardLayout(TkeyboardLayoutHandle layout,
                                                 std::uint32_t flags) override;
    std::vector<TkeyboardLayoutHandle> GetKeyboardLayoutList() override;
    // Knows the three layouts above; one not in the list joins it at the end.
    TkeyboardLayoutHandle LoadKeyboardLayoutW(const std::u16string& identifier,
                                              std::uint32_t flags) override;

private:
    std::vector<const TkeyboardLayout*> layouts;
};

} // namespace tolvirak::wordsim
