// The program that the test of two programs runs twice at once:
//   correctionRecorder LIBRARY_FOLDER DATA_FOLDER PREFIX COUNT
// Starts the engine over LIBRARY_FOLDER with DATA_FOLDER as the user's local
// application-data folder, records the corrections PREFIX0 ...
// PREFIX<COUNT-1>, one save each, and ends with status 0; a failure is
// printed and ends it with 1.
#include "engine/transliterationManagerU.h"
#include "tests/crash/savedCorrections.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

// The platform's file system with the application-data folder elsewhere.
class TdataFolderFileSystem final : public tolvirak::TforwardingFileSystem {
public:
    explicit TdataFolderFileSystem(std::filesystem::path folder)
        : TforwardingFileSystem(tolvirak::platformFileSystem()), folder(std::move(folder)) {}
    std::filesystem::path localAppDataDirectory() override { return folder; }

private:
    std::filesystem::path folder;
};

std::u16string utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s LIBRARY_FOLDER DATA_FOLDER PREFIX COUNT\n", argv[0]);
        return 2;
    }
    try {
        TdataFolderFileSystem fileSystem(std::filesystem::absolute(argv[2]));
        std::u16string library = std::filesystem::absolute(argv[1]).u16string();
        library += tolvirak::platformPathSeparator();
        tolvirak::TtransliterationManager engine(library, fileSystem);
        for (int n = 0, count = std::atoi(argv[4]); n < count; ++n) {
            engine.addOrUpdateWordConversionToUserLatinToFarsiList(
                utf16(argv[3] + std::to_string(n)), tolvirak::crashTest::correctionPersian(n), u"");
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "correctionRecorder: %s\n", error.what());
        return 1;
    }
}
