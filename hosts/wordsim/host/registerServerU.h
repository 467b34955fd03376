#pragma once
// tolvirak-register: registers an in-process server as regsvr32 does. It
// loads the library, calls its DllRegisterServer (or DllUnregisterServer)
// and reports the result; the library writes the platform's registry (on
// Linux the file that TOLVIRAK_REGISTRY_FILE names).

#include <iosfwd>
#include <string>
#include <vector>

namespace tolvirak {

// Exit statuses: done; the library could not be loaded or refused; the
// command line was wrong.
inline constexpr int registerServerDone = 0;
inline constexpr int registerServerFailed = 1;
inline constexpr int registerServerUsage = 2;

// Runs the program with its arguments (without the program's name).
int runRegisterServer(const std::vector<std::string>& arguments, std::ostream& output,
                      std::ostream& errors);

} // namespace tolvirak
