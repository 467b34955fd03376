#include "platform/locale/decimalSeparatorU.h"
#include "platform/text/textU.h"

#include <cstdlib>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <string>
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

// The separator's bytes, in the character set of its locale, as UTF-16;
// empty when they are no text in it.
std::u16string decodedSeparator(std::string_view radix, const char* codeset) {
    std::string utf8;
    if (std::string_view(codeset) == "UTF-8") {
        utf8 = radix;
    } else {
        const iconv_t conversion = iconv_open("UTF-8", codeset);
        if (conversion == reinterpret_cast<iconv_t>(-1)) {
            return {};
        }
        char buffer[32];
        char* in = const_cast<char*>(radix.data());
        std::size_t inLeft = radix.size();
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        const bool converted =
            iconv(conversion, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
        iconv_close(conversion);
        if (!converted) {
            return {};
        }
        utf8.assign(buffer, out);
    }
    return decodeUtf8(utf8).value_or(u"");
}

} // namespace

std::u16string platformDecimalSeparator() {
    // A locale object of its own, so that the process's locale stays as it
    // is; with the numeric locale's own character set, in which its
    // separator is written.
    const char* name = numericLocaleName();
    const locale_t numeric = newlocale(LC_NUMERIC_MASK | LC_CTYPE_MASK, name, locale_t(nullptr));
    if (numeric == locale_t(nullptr)) {
        return u".";
    }
    const std::string radix = nl_langinfo_l(RADIXCHAR, numeric);
    const std::string codeset = nl_langinfo_l(CODESET, numeric);
    freelocale(numeric);
    const std::u16string separator = radix.empty() ? u"" : decodedSeparator(radix, codeset.c_str());
    return separator.empty() ? u"." : separator;
}

} // namespace tolvirak
