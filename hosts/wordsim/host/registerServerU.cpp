/*
 * Implements the command-line tool that registers or unregisters an in-process server. It reads
 * the arguments, resolves the one library file to an absolute path, loads it through keptLibrary
 * and calls its DllRegisterServer or DllUnregisterServer export. On success the outcome goes to
 * output, and otherwise to errors, with each line prefixed by programName. The return value is one
 * of the three exit statuses. Failures to load the library or find its exports arrive as
 * exceptions and end in status 1.
 */
#include "hosts/wordsim/host/registerServerU.h"

#include "platform/com/comU.h"
#include "platform/com/sharedLibraryU.h"
#include "platform/files/fileSystemU.h"
#include "platform/registry/registryU.h"
#include "platform/text/textU.h"

#include <filesystem>
#include <ostream>

namespace tolvirak {
namespace {

constexpr const char* programName = "tolvirak-register";

const char* const usageText = R"(usage: tolvirak-register [--unregister] LIBRARY

Registers the in-process COM server LIBRARY (its DllRegisterServer), or with
--unregister removes its registration (its DllUnregisterServer). The library
writes the registry: on Windows the system's, elsewhere the file that
TOLVIRAK_REGISTRY_FILE names (else registry.txt in the folder tolvirak of
the user's configuration folder).
Exit status: 0 done, 1 the library could not be loaded or its call failed,
2 a wrong command line.
)";

using TserverCall = HRESULT STDMETHODCALLTYPE();
using TfailureText = const char*();

// What the library tells of its last failure, when it can tell it.
std::string failureOf(const TsharedLibrary& library) {
    // The library may lack this export; the lookup then throws ElibraryError, which becomes an
    // empty text, as does a null return, so the caller adds no detail to its message.
    try {
        const char* text = library.function<TfailureText>("TolvirakRegistrationFailure")();
        return text ? text : "";
    } catch (const ElibraryError&) {
        return {};
    }
}

// Computed before the library is loaded so that both the success and the failure message can say
// where the library wrote.
std::string registryPlace() {
#ifdef _WIN32
    return "the system's registry";
#else
    return "the registry file " + displayPath(registryFilePlace());
#endif
}

} // namespace

int runRegisterServer(const std::vector<std::string>& arguments, std::ostream& output,
                      std::ostream& errors) {
    bool unregister = false;
    std::vector<std::string> files;
    // Arguments are read in order and the first decisive one wins. --help returns 0 at once, but
    // an unknown option seen before it returns 2, e.g. {"--bogus", "--help"} gives 2. A lone "-"
    // is kept as a file name.
    for (const auto& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            output << usageText;
            return registerServerDone;
        }
        if (argument == "--unregister" || argument == "-u") {
            unregister = true;
        } else if (argument.starts_with("-") && argument != "-") {
            errors << programName << ": unknown option \"" << argument
                   << "\" (--help shows the usage)\n";
            return registerServerUsage;
        } else {
            files.push_back(argument);
        }
    }
    if (files.size() != 1) {
        errors << programName << ": give one library (--help shows the usage)\n";
        return registerServerUsage;
    }

    const char* exportName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    try {
        // An argument that decodes as UTF-8 becomes a path from its decoded text; otherwise its
        // raw bytes are used. Making it absolute fixes the file against the current directory, and
        // that absolute path is the one the messages show.
        const auto decoded = decodeUtf8(files.front());
        const std::filesystem::path file = std::filesystem::absolute(
            decoded ? std::filesystem::path(*decoded) : std::filesystem::path(files.front()));
        const std::string place = registryPlace();
        const auto& library = keptLibrary(file);
        const HRESULT result = library.function<TserverCall>(exportName)();
        if (FAILED(result)) {
            const std::string failure = failureOf(library);
            errors << programName << ": " << exportName << " of " << displayPath(file)
                   << " failed with " << hresultText(result)
                   << (failure.empty() ? "" : ": " + failure) << " (" << place << ")\n";
            return registerServerFailed;
        }
        output << programName << ": " << (unregister ? "unregistered " : "registered ")
               << displayPath(file) << (unregister ? " from " : " in ") << place << " ("
               << exportName << ": " << hresultText(result) << ")\n";
        return registerServerDone;
    } catch (const std::exception& error) {
        errors << programName << ": " << error.what() << "\n";
        return registerServerFailed;
    }
}

} // namespace tolvirak
