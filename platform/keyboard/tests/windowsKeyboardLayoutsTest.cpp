#include "platform/keyboard/keyboardLayoutServiceU.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace tolvirak {
namespace {

// The thread's active layout is one of the user's list, and activating it
// again keeps it active.
TEST(WindowsKeyboardLayouts, ActiveLayoutIsInTheList) {
    const auto service = createPlatformKeyboardLayoutService();
    ASSERT_NE(service, nullptr);
    const TkeyboardLayoutHandle active = service->GetKeyboardLayout(0);
    EXPECT_NE(active & 0xFFFF, 0u) << "the low word names a language";
    const auto list = service->GetKeyboardLayoutList();
    EXPECT_NE(std::find(list.begin(), list.end(), active), list.end());
    EXPECT_NE(service->ActivateKeyboardLayout(active, 0), 0u);
    EXPECT_EQ(service->GetKeyboardLayout(0), active);
}

// Loading a layout by its identifier gives the handle of its language.
TEST(WindowsKeyboardLayouts, LoadsALayoutByItsIdentifier) {
    const auto service = createPlatformKeyboardLayoutService();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->LoadKeyboardLayoutW(u"00000409", 0) & 0xFFFF, 0x0409u);
}

} // namespace
} // namespace tolvirak
