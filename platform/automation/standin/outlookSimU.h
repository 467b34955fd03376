#pragma once
// A stand-in for Outlook behind the automation layer: "Outlook.Application"
// with CreateItem(olMailItem), a mail's HTMLBody and Display. It can be
// running, not running or not installed, refuse a member, and records each
// mail that it showed.

#include "platform/automation/automationU.h"

#include <memory>
#include <string>
#include <vector>

namespace tolvirak {

namespace outlooksim {
struct Tstate;
}

enum class ToutlookSimState { running, notRunning, notInstalled };

struct ToutlookShownMail {
    int instance; // which start of Outlook showed it, counting from 1
    std::u16string htmlBody;
};

class ToutlookSim : public Tautomation {
public:
    // Not running at first.
    ToutlookSim();
    ~ToutlookSim() override;

    std::shared_ptr<TautomationObject> activeObject(const std::u16string& programId) override;
    std::shared_ptr<TautomationObject> newObject(const std::u16string& programId) override;

    // running starts an instance when none runs.
    void setState(ToutlookSimState state);
    ToutlookSimState state() const;
    // How often Outlook was started (by setState or newObject).
    int starts() const;
    // Every call of member ("CreateItem", "HTMLBody", "Display") is refused
    // from now on.
    void refuseCalls(const std::u16string& member);
    const std::vector<ToutlookShownMail>& shownMails() const;

private:
    std::shared_ptr<outlooksim::Tstate> shared;
};

} // namespace tolvirak
