/*
 * A keyboard-layout service for tests: it always reports one installed layout, 0x04090409, and
 * activation always returns 0. Each load is recorded in loads with its identifier and flags and
 * returns the public result, which a test sets to 0 to make loads fail.
 */
#pragma once
// What the preparation program's tests share.

#include "platform/keyboard/keyboardLayoutServiceU.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tolvirak::testing {

// Records what was loaded; a load gives result.
class TrecordingKeyboardLayouts final : public TkeyboardLayoutService {
public:
    TkeyboardLayoutHandle result = 0x04290429;
    std::vector<std::pair<std::u16string, std::uint32_t>> loads;

    TkeyboardLayoutHandle GetKeyboardLayout(std::uint32_t) override { return 0x04090409; }
    TkeyboardLayoutHandle ActivateKeyboardLayout(TkeyboardLayoutHandle, std::uint32_t) override {
        return 0;
    }
    std::vector<TkeyboardLayoutHandle> GetKeyboardLayoutList() override { return {0x04090409}; }
    TkeyboardLayoutHandle LoadKeyboardLayoutW(const std::u16string& identifier,
                                              std::uint32_t flags) override {
        loads.emplace_back(identifier, flags);
        return result;
    }
};

} // namespace tolvirak::testing
