#pragma once
// The decimal separator of the user's regional settings.

#include <optional>
#include <string>

namespace tolvirak {

// The decimal separator that the user's regional settings give, such as "."
// or ",". Windows: the user's default locale (LOCALE_SDECIMAL). Elsewhere:
// the numeric locale that the environment names (LC_ALL, else LC_NUMERIC,
// else LANG), read without changing the process's locale. "." when the
// platform cannot say. A test override, when set, is returned instead.
std::u16string userDecimalSeparator();

// Makes userDecimalSeparator return separator (for tests); nullopt restores
// the platform's answer. Not thread-safe: set it before the code under test
// runs.
void setUserDecimalSeparatorOverride(std::optional<std::u16string> separator);

// Sets the override for the lifetime of the object and restores the previous
// one afterwards.
class TscopedDecimalSeparator {
public:
    explicit TscopedDecimalSeparator(std::u16string separator);
    ~TscopedDecimalSeparator();
    TscopedDecimalSeparator(const TscopedDecimalSeparator&) = delete;
    TscopedDecimalSeparator& operator=(const TscopedDecimalSeparator&) = delete;

private:
    std::optional<std::u16string> previous;
};

} // namespace tolvirak
