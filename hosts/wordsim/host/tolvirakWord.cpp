// tolvirak-word: the stand-in Word with the Tolvirak add-in, driven from the
// command line and standard input.

#include "inProcessAddinU.h"
#include "wordHostU.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // REGISTERED LIBRARY: once the library is registered for the run, a
    // loader that reads the registry file and loads the library takes the
    // place of the in-process add-in.
    const auto loader = tolvirak::createInProcessAddinLoader(TOLVIRAK_DATA_DIR);
    const int status = tolvirak::runWordHost(arguments, *loader,
                                             {std::cin, ::isatty(0) == 1, std::cout, std::cerr});
    std::cout.flush();
    return std::cout ? status : tolvirak::wordHostFailed;
}
