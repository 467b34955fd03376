#include "engine/tests/testEngine.h"

#include "engine/tests/engineFixture.h"

namespace tolvirak::testing {

TtestEngine::TtestEngine(const std::vector<std::pair<std::u16string, std::u16string>>& dictionary)
    : files(folder.path() / "appdata") {
    std::filesystem::create_directory(folder.path() / "appdata");
    folder.write("combined.txt", combinedFileOf(dictionary));
    manager = std::make_unique<TtransliterationManager>(folder.withSeparator(), files);
}

std::string TtestEngine::userCorrectionFile() const {
    const std::filesystem::path file =
        std::filesystem::path("appdata") / "Tolvirak Common" / "usercorrections.txt";
    if (!std::filesystem::exists(folder.path() / file)) {
        return "";
    }
    return folder.read(file);
}

} // namespace tolvirak::testing
