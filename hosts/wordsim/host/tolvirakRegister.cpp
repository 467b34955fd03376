// tolvirak-register: registers an in-process COM server (or removes its
// registration), as regsvr32 does.

#include "hosts/wordsim/host/registerServerU.h"

#include <iostream>

int main(int argc, char** argv) {
    const int status = tolvirak::runRegisterServer({argv + 1, argv + argc}, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : tolvirak::registerServerFailed;
}
