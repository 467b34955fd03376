#pragma once
// An engine over a temporary library folder and a temporary per-user folder.

#include "engine/transliterationManagerU.h"
#include "platform/files/tests/testFileSystem.h"
#include "tests/support/temporaryFolder.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tolvirak::testing {

// The bytes of a combined.txt holding latin=farsi pairs, scrambled.
inline std::string
combinedFileOf(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) {
    TwordList list;
    for (const auto& [latin, farsi] : pairs) {
        list.Add(scrambleDictionaryWord(latin) + u"=" + scrambleDictionaryWord(farsi));
    }
    return list.SaveToBuffer();
}

class TengineFixture : public ::testing::Test {
protected:
    TtemporaryFolder library;
    TtemporaryFolder appData;
    TtestFileSystem fileSystem{appData.path()};

    std::filesystem::path userFolder() const { return appData.path() / "Tolvirak Common"; }
    std::filesystem::path correctionFile() const { return userFolder() / "usercorrections.txt"; }
    std::string correctionFileBytes() const {
        return appData.read(std::filesystem::path("Tolvirak Common") / "usercorrections.txt");
    }
    void writeCorrectionFile(std::string_view bytes) const {
        appData.write(std::filesystem::path("Tolvirak Common") / "usercorrections.txt", bytes);
    }
    void
    writeDictionary(const std::vector<std::pair<std::u16string, std::u16string>>& pairs) const {
        library.write("combined.txt", combinedFileOf(pairs));
    }
    std::unique_ptr<TtransliterationManager> makeEngine() {
        if (!fileSystem.fileExists(library.path() / "combined.txt")) {
            writeDictionary({});
        }
        return std::make_unique<TtransliterationManager>(library.withSeparator(), fileSystem);
    }
};

} // namespace tolvirak::testing
