#include "platform/automation/automationU.h"
#include "platform/text/textU.h"

namespace tolvirak {
namespace {

class TnoAutomation : public Tautomation {
public:
    std::shared_ptr<TautomationObject> activeObject(const std::u16string& programId) override {
        notInstalled(programId);
    }
    std::shared_ptr<TautomationObject> newObject(const std::u16string& programId) override {
        notInstalled(programId);
    }

private:
    [[noreturn]] static void notInstalled(const std::u16string& programId) {
        throw EautomationError(TautomationFailure::notInstalled,
                               "\"" + encodeUtf8(programId) +
                                   "\" is not installed: this system has no automation servers");
    }
};

} // namespace

std::unique_ptr<Tautomation> makePlatformAutomation() {
    return std::make_unique<TnoAutomation>();
}

} // namespace tolvirak
