#pragma once
// The text measurer of the platform this build runs on.

#include "platform/forms/formsU.h"

#include <memory>

namespace tolvirak {

// Throws EformError when the platform's fonts cannot be opened.
std::unique_ptr<TtextMeasurer> createPlatformTextMeasurer();

} // namespace tolvirak
