/*
 * Reads the user's default decimal separator from the Windows locale settings, falling back to "."
 * when the system gives none.
 */
#include "platform/locale/decimalSeparatorU.h"

#include <windows.h>

namespace tolvirak {

std::u16string platformDecimalSeparator();

std::u16string platformDecimalSeparator() {
    wchar_t separator[8] = {};
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator,
                                       static_cast<int>(std::size(separator)));
    if (length <= 1) {
        return u".";
    }
    // The length counts the terminating null: "," gives 2 and a one-unit string.
    return std::u16string(separator, separator + length - 1);
}

} // namespace tolvirak
