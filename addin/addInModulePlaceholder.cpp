/*
 * Builds the Word add-in module from the services' toolkit and sets its name, its registration and
 * its handling of shortcuts; each call returns a new module, which the caller owns.
 */
#include "addInModulePlaceholder.h"

namespace tolvirak {

std::unique_ptr<TadxCOMAddInModule> createAddInModule(TaddInServices services) {
    auto module = std::make_unique<TadxCOMAddInModule>(services.toolkit);
    module->setAddInName(u"tolvirak");
    module->setRegisterForAllUsers(true);
    module->setSupportedApps(ohaWord);
    module->setLoadBehavior(3);
    module->setDescription(u"");
    module->setHandleShortcuts(true);
    return module;
}

} // namespace tolvirak
