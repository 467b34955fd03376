#pragma once
// The keyboard layouts of Word's user-interface thread, as Windows keeps
// them: a handle per layout (low word: the language, high word: the
// keyboard; 0x04290429 is the standard Persian keyboard), the user's list of
// loaded layouts and the active one.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tolvirak {

using TkeyboardLayoutHandle = std::uintptr_t;

// The two handles that name a neighbour in the user's list, and the flag
// that moves the activated layout to the head of the list.
inline constexpr TkeyboardLayoutHandle hklPrevious = 0;
inline constexpr TkeyboardLayoutHandle hklNext = 1;
inline constexpr std::uint32_t klfReorder = 0x00000008;
// Loading a layout also activates it.
inline constexpr std::uint32_t klfActivate = 0x00000001;

class TkeyboardLayoutService {
public:
    virtual ~TkeyboardLayoutService() = default;
    // The active layout of a thread; 0 names the calling thread.
    virtual TkeyboardLayoutHandle GetKeyboardLayout(std::uint32_t threadId) = 0;
    // Activates a layout of the user's list, or with hklPrevious or hklNext
    // its neighbour; klfReorder moves it to the head of the list. Gives the
    // layout that was active before, or 0 when the layout is not loaded.
    virtual TkeyboardLayoutHandle ActivateKeyboardLayout(TkeyboardLayoutHandle layout,
                                                         std::uint32_t flags) = 0;
    // The user's list of loaded layouts.
    virtual std::vector<TkeyboardLayoutHandle> GetKeyboardLayoutList() = 0;
    // Loads the layout of an identifier ("00000429") into the user's list
    // unless it is there; klfActivate also activates it. Gives its handle, or
    // 0 when the layout cannot be loaded.
    virtual TkeyboardLayoutHandle LoadKeyboardLayoutW(const std::u16string& identifier,
                                                      std::uint32_t flags) = 0;
};

// For a platform without keyboard layouts: none is active or can be loaded.
class TnoKeyboardLayouts final : public TkeyboardLayoutService {
public:
    TkeyboardLayoutHandle GetKeyboardLayout(std::uint32_t) override { return 0; }
    TkeyboardLayoutHandle ActivateKeyboardLayout(TkeyboardLayoutHandle, std::uint32_t) override {
        return 0;
    }
    std::vector<TkeyboardLayoutHandle> GetKeyboardLayoutList() override { return {}; }
    TkeyboardLayoutHandle LoadKeyboardLayoutW(const std::u16string&, std::uint32_t) override {
        return 0;
    }
};

// The real service of this platform; there is none on Linux (null), where
// the stand-in Word gives its own.
std::unique_ptr<TkeyboardLayoutService> createPlatformKeyboardLayoutService();

} // namespace tolvirak
