// The program that the crash test kills while it saves:
//   correctionSaver LIBRARY_FOLDER
// Starts the engine over LIBRARY_FOLDER (the per-user folder as the platform
// finds it), prints "ready N" for the N corrections it loaded, and waits for
// a line on standard input; at end of input it stops there. Then it records
// corrections N, N + 1, ... through the engine, one save each, and prints
// "saved I" after each call returns, until it is killed.
#include "engine/transliterationManagerU.h"
#include "tests/crash/savedCorrections.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string& line) {
    const std::string text = line + "\n";
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t count = ::write(STDOUT_FILENO, text.data() + written, text.size() - written);
        if (count < 0) {
            std::perror("correctionSaver: write");
            std::exit(1);
        }
        written += static_cast<std::size_t>(count);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s LIBRARY_FOLDER\n", argv[0]);
        return 2;
    }
    try {
        std::u16string library = std::filesystem::path(argv[1]).u16string();
        if (!library.ends_with(u'/')) {
            library += u'/';
        }
        tolvirak::TtransliterationManager engine(library);
        int next = engine.userLatinToFarsiList.Count();
        say("ready " + std::to_string(next));
        std::string go;
        if (!std::getline(std::cin, go)) {
            return 0;
        }
        for (;; ++next) {
            engine.addOrUpdateWordConversionToUserLatinToFarsiList(
                tolvirak::crashTest::correctionLatin(next),
                tolvirak::crashTest::correctionPersian(next), u"");
            say("saved " + std::to_string(next));
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "correctionSaver: %s\n", error.what());
        return 1;
    }
}
