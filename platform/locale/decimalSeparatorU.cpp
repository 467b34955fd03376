/*
 * Answers the user's decimal separator from a process-wide override when one is set, otherwise
 * from the platform function. The override lives in one function-local optional.
 * TscopedDecimalSeparator saves it, sets its own value and puts the saved one back on destruction,
 * so nested scopes unwind in reverse order.
 */
#include "platform/locale/decimalSeparatorU.h"

namespace tolvirak {

// The platform's answer, in a source file of its own.
std::u16string platformDecimalSeparator();

namespace {

std::optional<std::u16string>& overrideSlot() {
    // Built on first use, so no static initialisation order matters.
    static std::optional<std::u16string> separator;
    return separator;
}

} // namespace

std::u16string userDecimalSeparator() {
    if (const auto& separator = overrideSlot()) {
        return *separator;
    }
    return platformDecimalSeparator();
}

void setUserDecimalSeparatorOverride(std::optional<std::u16string> separator) {
    overrideSlot() = std::move(separator);
}

TscopedDecimalSeparator::TscopedDecimalSeparator(std::u16string separator)
    : previous(overrideSlot()) {
    setUserDecimalSeparatorOverride(std::move(separator));
}

TscopedDecimalSeparator::~TscopedDecimalSeparator() {
    setUserDecimalSeparatorOverride(std::move(previous));
}

} // namespace tolvirak
