#include "platform/automation/automationU.h"

namespace tolvirak {

TautomationObject::~TautomationObject() = default;
Tautomation::~Tautomation() = default;

std::shared_ptr<TautomationObject> bindAutomationObject(Tautomation& automation,
                                                        const std::u16string& programId) {
    try {
        return automation.activeObject(programId);
    } catch (...) {
        return automation.newObject(programId);
    }
}

} // namespace tolvirak
