// tolvirak-word: the stand-in Word with the Tolvirak add-in, driven from the
// command line and standard input. As Word does, it loads the add-in that
// is registered for it (the registry file that TOLVIRAK_REGISTRY_FILE names).

#include "addin/Tolvirak_for_office_TLB.h"
#include "hosts/wordsim/host/registeredAddinU.h"
#include "hosts/wordsim/host/wordHostU.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    tolvirak::TregisteredAddinLoader loader(tolvirak::platformRegistry(),
                                            std::u16string(tolvirak::tolvirakProgramId));
    const int status = tolvirak::runWordHost(arguments, loader,
                                             {std::cin, ::isatty(0) == 1, std::cout, std::cerr});
    std::cout.flush();
    return std::cout ? status : tolvirak::wordHostFailed;
}
