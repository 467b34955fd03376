// The keyboard layouts of the calling thread through the Win32 calls.
#include "platform/keyboard/keyboardLayoutServiceU.h"

#include <string>
#include <windows.h>

namespace tolvirak {
namespace {

// Reinterprets the integer's bits as a Win32 layout handle; fromHkl does the reverse, so a handle
// survives the round trip unchanged.
HKL toHkl(TkeyboardLayoutHandle layout) {
    return reinterpret_cast<HKL>(layout);
}

TkeyboardLayoutHandle fromHkl(HKL layout) {
    return reinterpret_cast<TkeyboardLayoutHandle>(layout);
}

class TwindowsKeyboardLayouts final : public TkeyboardLayoutService {
public:
    // A threadId of 0 goes straight to Win32, which reads it as the calling thread.
    TkeyboardLayoutHandle GetKeyboardLayout(std::uint32_t threadId) override {
        return fromHkl(::GetKeyboardLayout(threadId));
    }
    TkeyboardLayoutHandle ActivateKeyboardLayout(TkeyboardLayoutHandle layout,
                                                 std::uint32_t flags) override {
        // Win32 returns a null handle when the layout is not in the user's list, and fromHkl turns
        // that into 0.
        return fromHkl(::ActivateKeyboardLayout(toHkl(layout), flags));
    }
    std::vector<TkeyboardLayoutHandle> GetKeyboardLayoutList() override {
        // The list may grow between the two calls; ask again until it fits.
        for (;;) {
            // The count query comes first, and the buffer gets one slot more. For example, a count
            // of 3 gives a buffer of 4. If the second call returns 3, which is fewer than 4, the
            // whole list fitted. If a layout was added in between, it returns 4, the buffer may
            // have been too small, and the loop asks again.
            const int count = ::GetKeyboardLayoutList(0, nullptr);
            // A non-positive count still yields a one-slot buffer, so data() is never null and the
            // loop can end with an empty list.
            std::vector<HKL> layouts(static_cast<std::size_t>(count > 0 ? count : 0) + 1);
            const int got =
                ::GetKeyboardLayoutList(static_cast<int>(layouts.size()), layouts.data());
            if (got < static_cast<int>(layouts.size())) {
                std::vector<TkeyboardLayoutHandle> result;
                for (int i = 0; i < got; ++i) {
                    result.push_back(fromHkl(layouts[static_cast<std::size_t>(i)]));
                }
                return result;
            }
        }
    }
    TkeyboardLayoutHandle LoadKeyboardLayoutW(const std::u16string& identifier,
                                              std::uint32_t flags) override {
        // Copies each UTF-16 unit into a wchar_t. On Windows wchar_t is 16 bits wide, so the units
        // pass through unchanged.
        const std::wstring name(identifier.begin(), identifier.end());
        return fromHkl(::LoadKeyboardLayoutW(name.c_str(), flags));
    }
};

} // namespace

std::unique_ptr<TkeyboardLayoutService> createPlatformKeyboardLayoutService() {
    return std::make_unique<TwindowsKeyboardLayouts>();
}

} // namespace tolvirak
