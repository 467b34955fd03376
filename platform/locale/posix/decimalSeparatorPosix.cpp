#include "platform/locale/decimalSeparatorU.h"
#include "platform/text/textU.h"

#include <cstdlib>
#include <langinfo.h>
#include <locale.h>
#include <string_view>

namespace tolvirak {

std::u16string platformDecimalSeparator();

namespace {

// The locale name that the environment gives for LC_NUMERIC.
const char* numericLocaleName() {
    for (const char* variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return "C";
}

} // namespace

std::u16string platformDecimalSeparator() {
    // A locale object of its own, so that the process's locale stays as it is.
    const locale_t numeric = newlocale(LC_NUMERIC_MASK, numericLocaleName(), locale_t(nullptr));
    if (numeric == locale_t(nullptr)) {
        return u".";
    }
    const std::string_view radix = nl_langinfo_l(RADIXCHAR, numeric);
    const std::string_view codeset = nl_langinfo_l(CODESET, numeric);
    std::u16string separator;
    if (!radix.empty() && (codeset == "UTF-8" || static_cast<unsigned char>(radix.front()) < 0x80)) {
        separator = decodeUtf8(radix).value_or(u"");
    }
    freelocale(numeric);
    return separator.empty() ? u"." : separator;
}

} // namespace tolvirak
