#pragma once
// Stands in for the add-in's module until the real one joins: the same
// maker, a module with the name and the registration settings only.

#include "addinFrameworkU.h"
#include "controllerU.h"

#include <memory>

namespace tolvirak {

struct TaddInServices {
    TformToolkit* toolkit;
    TTolvirakPlatform platform;
};

std::unique_ptr<TadxCOMAddInModule> createAddInModule(TaddInServices services);

} // namespace tolvirak
