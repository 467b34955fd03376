#pragma once
// Late-bound automation by program identifier, as Outlook is reached: an
// object found by its program identifier ("Outlook.Application"), running or
// new, whose members are called by name.

#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tolvirak {

class TautomationObject;

// A value handed to or returned by a call: nothing, a Boolean, an integer, a
// string or an object.
using TautomationValue =
    std::variant<std::monostate, bool, int, std::u16string, std::shared_ptr<TautomationObject>>;

// OlItemType
inline constexpr int olMailItem = 0;

enum class TautomationFailure {
    notInstalled, // no class is registered for the program identifier
    notRunning,   // the class is registered but no instance runs
    refused,      // the object or the system refused the call
};

class EautomationError : public std::runtime_error {
public:
    EautomationError(TautomationFailure failure, const std::string& message)
        : std::runtime_error(message), kind(failure) {}
    TautomationFailure failure() const noexcept { return kind; }

private:
    TautomationFailure kind;
};

// An automation object; members are found by name, without regard to case.
// Every call that the object refuses raises EautomationError.
class TautomationObject {
public:
    virtual ~TautomationObject();
    virtual TautomationValue callMethod(const std::u16string& name,
                                        const std::vector<TautomationValue>& arguments = {}) = 0;
    virtual TautomationValue getProperty(const std::u16string& name) = 0;
    virtual void setProperty(const std::u16string& name, const TautomationValue& value) = 0;
};

// The system's automation: Windows' COM (the running-object table, a new
// instance, IDispatch by name); elsewhere a stand-in.
class Tautomation {
public:
    virtual ~Tautomation();
    // The running instance of programId's class.
    virtual std::shared_ptr<TautomationObject> activeObject(const std::u16string& programId) = 0;
    // A new instance (a program that runs one instance only hands out that one).
    virtual std::shared_ptr<TautomationObject> newObject(const std::u16string& programId) = 0;
};

// The running instance of programId's class; when asking for it raises
// anything at all, a new instance.
std::shared_ptr<TautomationObject> bindAutomationObject(Tautomation& automation,
                                                        const std::u16string& programId);

// The platform's automation. Windows: COM, initialised on the calling thread
// for as long as an object of it lives. Elsewhere there is none: every program
// identifier is reported as not installed.
std::unique_ptr<Tautomation> makePlatformAutomation();

} // namespace tolvirak
