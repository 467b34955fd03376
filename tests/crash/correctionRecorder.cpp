// The program that the test of two programs runs twice at once:
//   correctionRecorder LIBRARY_FOLDER PREFIX COUNT
// Starts the engine over LIBRARY_FOLDER (the per-user folder as the platform
// finds it), records the corrections PREFIX0 ... PREFIX<COUNT-1>, one save
// each, and ends with status 0; a failure is printed and ends it with 1.
#include "savedCorrections.h"
#include "transliterationManagerU.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s LIBRARY_FOLDER PREFIX COUNT\n", argv[0]);
        return 2;
    }
    try {
        std::u16string library = std::filesystem::path(argv[1]).u16string();
        if (!library.ends_with(u'/')) {
            library += u'/';
        }
        const std::string prefix = argv[2];
        tolvirak::TtransliterationManager engine(library);
        for (int n = 0, count = std::atoi(argv[3]); n < count; ++n) {
            const std::string digits = std::to_string(n);
            engine.addOrUpdateWordConversionToUserLatinToFarsiList(
                std::u16string(prefix.begin(), prefix.end()) +
                    std::u16string(digits.begin(), digits.end()),
                tolvirak::crashTest::correctionPersian(n), u"");
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "correctionRecorder: %s\n", error.what());
        return 1;
    }
}
