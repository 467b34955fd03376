#pragma once
// An engine over a temporary folder: a small dictionary written by the test,
// and the user's corrections kept in the same folder.

#include "engine/transliterationManagerU.h"
#include "platform/files/tests/testFileSystem.h"
#include "tests/support/temporaryFolder.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolvirak::testing {

class TtestEngine {
public:
    // dictionary: Latin = Persian pairs for "combined.txt".
    explicit TtestEngine(
        const std::vector<std::pair<std::u16string, std::u16string>>& dictionary = {});

    TtransliterationManager& engine() { return *manager; }
    // Fails saves of the correction file on demand.
    TtestFileSystem& fileSystem() { return files; }
    // The user's correction file as UTF-8, or the empty string when it does not exist.
    std::string userCorrectionFile() const;

private:
    TtemporaryFolder folder;
    TtestFileSystem files;
    std::unique_ptr<TtransliterationManager> manager;
};

} // namespace tolvirak::testing
