#pragma once
// The check for a newer release: once, a delay after start, the version file
// is fetched from the product's web site and a newer version is reported.

#include "platform/events/timerU.h"
#include "platform/files/fileSystemU.h"
#include "platform/forms/formsU.h"
#include "platform/http/httpClientU.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolvirak {

// The version file's URL on host: "http://" + host + "/download/kqzversion.php".
std::u16string versionFileUrlOn(std::u16string_view host);
// The version file's URL on the host that the build was configured with.
std::u16string defaultVersionFileUrl();

// The version as the query sends it: the general format with at most 15
// significant digits, no trailing zeros or separator, no grouping, and
// separator in place of the full stop (1.1 gives "1.1", 2.0 gives "2").
std::u16string versionText(double version, std::u16string_view separator);

// A decimal number written with separator: blanks around it, a sign, digits
// with at most one separator, an exponent. nullopt for anything else.
std::optional<double> readDecimalNumber(std::u16string_view text, std::u16string_view separator);

// This machine's identifier for the version query: 32 lower-case hex digits
// of a random value, made once and kept in "machineid.txt" in the folder
// "Tolvirak Common" of the user's local application-data folder. It holds
// nothing of the user or the machine. When it cannot be kept, a new value
// serves this call. Throws nothing but std::bad_alloc.
std::u16string machineIdentifier(TfileSystem& fileSystem);

class TUpdateManager : public TObject {
public:
    // Starts the one-shot delay on the current thread's event loop; the
    // check runs at its tick. fileSystem keeps the machine identifier and
    // must outlive the manager. Freeing the manager first stops the check.
    TUpdateManager(int delay, std::u16string versionFileUrl, double currentPublicVersion,
                   TfileSystem& fileSystem);

    // Limits of the request; the client's defaults unless set.
    void setRequestLimits(ThttpLimits limits) { requestLimits = limits; }

    // The tick of delayTimer: fetches and reads the version file once and
    // calls onUpdateFound when it names a newer version. Every failure is
    // dropped silently.
    void checkForUpdate(TObject* sender);

    std::unique_ptr<TTimer> delayTimer;
    std::u16string versionFileUrl;
    double currentPublicVersion;
    double latestPublicVersion = 0;
    std::u16string releaseNotes;
    std::u16string downloadUrl;
    std::u16string infoUrl;
    TNotifyEvent onUpdateFound;

private:
    void readVersionFile(const std::u16string& body);

    TfileSystem& fileSystem;
    ThttpLimits requestLimits;
    bool checked = false;
};

} // namespace tolvirak
