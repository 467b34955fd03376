#include "platform/automation/standin/outlookSimU.h"

#include "platform/text/textU.h"

#include <algorithm>
#include <set>

namespace tolvirak {
namespace outlooksim {

const std::u16string programIdentifier = u"outlook.application";

std::u16string lowerCased(std::u16string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char16_t unit) {
        return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit + 32) : unit;
    });
    return text;
}

[[noreturn]] void refuse(const std::u16string& member, const std::string& why) {
    throw EautomationError(TautomationFailure::refused,
                           "Outlook refused " + encodeUtf8(member) + ": " + why);
}

struct Tstate {
    ToutlookSimState state = ToutlookSimState::notRunning;
    int starts = 0;
    std::set<std::u16string> refused; // lower case
    std::vector<ToutlookShownMail> shownMails;

    // A call of member reaches Outlook.
    void enter(const std::u16string& member, int instance) const {
        if (state != ToutlookSimState::running || instance != starts) {
            refuse(member, "this instance of Outlook has ended");
        }
        if (refused.count(lowerCased(member)) != 0) refuse(member, "the call was rejected");
    }
};

// The common part of Outlook's objects: members by name, case aside.
class TsimObject : public TautomationObject {
public:
    TsimObject(std::shared_ptr<Tstate> state, int instance)
        : state(std::move(state)), instance(instance) {}

    TautomationValue callMethod(const std::u16string& name,
                                const std::vector<TautomationValue>& arguments) override {
        state->enter(name, instance);
        return method(lowerCased(name), name, arguments);
    }
    TautomationValue getProperty(const std::u16string& name) override {
        state->enter(name, instance);
        return property(lowerCased(name), name);
    }
    void setProperty(const std::u16string& name, const TautomationValue& value) override {
        state->enter(name, instance);
        putProperty(lowerCased(name), name, value);
    }

protected:
    virtual TautomationValue method(const std::u16string& lower, const std::u16string& name,
                                    const std::vector<TautomationValue>& arguments) = 0;
    virtual TautomationValue property(const std::u16string&, const std::u16string& name) {
        refuse(name, "unknown property");
    }
    virtual void putProperty(const std::u16string&, const std::u16string& name,
                             const TautomationValue&) {
        refuse(name, "unknown property");
    }

    std::shared_ptr<Tstate> state;
    int instance;
};

class TsimMail : public TsimObject {
public:
    using TsimObject::TsimObject;

protected:
    TautomationValue method(const std::u16string& lower, const std::u16string& name,
                            const std::vector<TautomationValue>& arguments) override {
        if (lower != u"display") refuse(name, "unknown method");
        if (!arguments.empty()) refuse(name, "Display takes no arguments here");
        state->shownMails.push_back({instance, htmlBody});
        return {};
    }
    TautomationValue property(const std::u16string& lower, const std::u16string& name) override {
        if (lower != u"htmlbody") refuse(name, "unknown property");
        return htmlBody;
    }
    void putProperty(const std::u16string& lower, const std::u16string& name,
                     const TautomationValue& value) override {
        if (lower != u"htmlbody") refuse(name, "unknown property");
        const auto* text = std::get_if<std::u16string>(&value);
        if (text == nullptr) refuse(name, "the value is no string");
        htmlBody = *text;
    }

private:
    std::u16string htmlBody;
};

class TsimApplication : public TsimObject {
public:
    using TsimObject::TsimObject;

protected:
    TautomationValue method(const std::u16string& lower, const std::u16string& name,
                            const std::vector<TautomationValue>& arguments) override {
        if (lower != u"createitem") refuse(name, "unknown method");
        if (arguments.size() != 1 || !std::holds_alternative<int>(arguments[0])) {
            refuse(name, "CreateItem takes one integer");
        }
        if (std::get<int>(arguments[0]) != olMailItem) {
            refuse(name, "the stand-in makes mail items (0) only");
        }
        return std::shared_ptr<TautomationObject>(std::make_shared<TsimMail>(state, instance));
    }
};

} // namespace outlooksim


ToutlookSim::ToutlookSim() : shared(std::make_shared<outlooksim::Tstate>()) {}
ToutlookSim::~ToutlookSim() = default;

namespace {

void checkInstalled(const outlooksim::Tstate& state, const std::u16string& programId) {
    if (state.state == ToutlookSimState::notInstalled ||
        outlooksim::lowerCased(programId) != outlooksim::programIdentifier) {
        throw EautomationError(TautomationFailure::notInstalled,
                               "\"" + encodeUtf8(programId) + "\" is not installed");
    }
}

} // namespace

std::shared_ptr<TautomationObject> ToutlookSim::activeObject(const std::u16string& programId) {
    checkInstalled(*shared, programId);
    if (shared->state != ToutlookSimState::running) {
        throw EautomationError(TautomationFailure::notRunning,
                               "\"" + encodeUtf8(programId) + "\" is not running");
    }
    return std::make_shared<outlooksim::TsimApplication>(shared, shared->starts);
}

std::shared_ptr<TautomationObject> ToutlookSim::newObject(const std::u16string& programId) {
    checkInstalled(*shared, programId);
    setState(ToutlookSimState::running);
    return std::make_shared<outlooksim::TsimApplication>(shared, shared->starts);
}

void ToutlookSim::setState(ToutlookSimState state) {
    if (state == ToutlookSimState::running && shared->state != ToutlookSimState::running) {
        ++shared->starts;
    }
    shared->state = state;
}

ToutlookSimState ToutlookSim::state() const {
    return shared->state;
}
int ToutlookSim::starts() const {
    return shared->starts;
}

void ToutlookSim::refuseCalls(const std::u16string& member) {
    shared->refused.insert(outlooksim::lowerCased(member));
}

const std::vector<ToutlookShownMail>& ToutlookSim::shownMails() const {
    return shared->shownMails;
}

} // namespace tolvirak
