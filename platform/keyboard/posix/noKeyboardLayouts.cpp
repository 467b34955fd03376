/*
 * Gives no keyboard layout service here, so callers receive null.
 */
#include "platform/keyboard/keyboardLayoutServiceU.h"

namespace tolvirak {

std::unique_ptr<TkeyboardLayoutService> createPlatformKeyboardLayoutService() {
    return nullptr;
}

} // namespace tolvirak
