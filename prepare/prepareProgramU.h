#pragma once
// The program Tolvirak_prepare_keyboard apart from where its platform comes
// from: the application, its two forms, and the message loop.

#include "prepare/mfU.h"

namespace tolvirak {

inline constexpr std::u16string_view prepareProgramTitle = u"Prepare keyboard for Tolvirak";

// Runs the program on toolkit until the main form is closed; the timers run
// on the current event loop.
void runPrepareKeyboard(TformToolkit& toolkit, TprepareServices services);

} // namespace tolvirak
