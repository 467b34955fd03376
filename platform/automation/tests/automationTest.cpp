/*
 * Checks that binding a missing Outlook fails as notInstalled, with a message that quotes the
 * program identifier.
 */
#include "platform/automation/automationU.h"

#include <gtest/gtest.h>

namespace tolvirak {
namespace {

// Neither build has Outlook installed where the tests run.
TEST(PlatformAutomation, OutlookNotInstalledIsAClearError) {
    const auto automation = makePlatformAutomation();
    try {
        bindAutomationObject(*automation, u"Outlook.Application");
        FAIL() << "no error";
    } catch (const EautomationError& error) {
        EXPECT_EQ(error.failure(), TautomationFailure::notInstalled);
        // Only the quoted phrase is searched for, because the COM build's message goes on with a
        // reason and an HRESULT.
        EXPECT_NE(std::string(error.what()).find("\"Outlook.Application\" is not installed"),
                  std::string::npos);
    }
}

} // namespace
} // namespace tolvirak
