// tolvirak-convert: converts every blank-separated word of each line on
// standard input with one engine, as the add-in converts words at Space.
//
//   echo 'salam, chetori?' | tolvirak-convert [--data DIR] [--user-corrections]
//                                             [--with-alternatives]
//
// The user's stored corrections are left out unless --user-corrections is
// given, so that measurements do not depend on who runs them.
// --with-alternatives also loads the homophone table, as the add-in does at
// start, so that measuring the start-up counts both shipped files.

#include "engine/alternativeWordsManagerU.h"
#include "engine/transliterationManagerU.h"
#include "platform/files/fileSystemU.h"
#include "platform/text/textU.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

namespace {

using namespace tolvirak;

// Reads through the platform; never creates or writes anything, and has no
// per-user folder unless asked to use the real one.
class TreadOnlyFileSystem final : public TforwardingFileSystem {
public:
    explicit TreadOnlyFileSystem(bool withUserFolder)
        : TforwardingFileSystem(platformFileSystem()), withUserFolder(withUserFolder) {}

    bool fileExists(const std::filesystem::path& path) override {
        return !isIsolated(path) && inner.fileExists(path);
    }
    bool directoryExists(const std::filesystem::path& path) override {
        return !isIsolated(path) && inner.directoryExists(path);
    }
    std::shared_ptr<const TfileBytes> mapFile(const std::filesystem::path& path) override {
        return inner.mapFile(path);
    }
    bool createDirectory(const std::filesystem::path&) override { return false; }
    void writeNewFile(const std::filesystem::path& path, std::string_view) override {
        refuse(path);
    }
    void replaceFile(const std::filesystem::path&, const std::filesystem::path& target) override {
        refuse(target);
    }
    void renameFile(const std::filesystem::path&, const std::filesystem::path& target) override {
        refuse(target);
    }
    bool removeFile(const std::filesystem::path&) noexcept override { return false; }
    std::unique_ptr<TfileLock> tryLockFile(const std::filesystem::path& path) override {
        refuse(path);
    }
    std::filesystem::path localAppDataDirectory() override {
        return withUserFolder ? inner.localAppDataDirectory() : isolatedFolder;
    }

private:
    [[noreturn]] static void refuse(const std::filesystem::path& path) {
        throw EfileError("Read-only: \"" + displayPath(path) + "\"", path);
    }
    bool isIsolated(const std::filesystem::path& path) const {
        return !withUserFolder && path.u16string().starts_with(isolatedFolder.u16string());
    }

    bool withUserFolder;
    const std::filesystem::path isolatedFolder = u"\uFFFFno-user-folder";
};

// Output is written in blocks, but flushed before the next read could wait,
// so that a program that talks to the converter line by line gets each answer
// at once.
void flushUnlessMoreInput() {
    if (std::cin.rdbuf()->in_avail() <= 0) {
        std::cout.flush();
    }
}

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--data DIR] [--user-corrections] [--with-alternatives]\n",
                 program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path dataFolder = TOLVIRAK_DEFAULT_DATA_DIR;
    bool withUserCorrections = false;
    bool withAlternatives = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            dataFolder = argv[++i];
        } else if (std::strcmp(argv[i], "--user-corrections") == 0) {
            withUserCorrections = true;
        } else if (std::strcmp(argv[i], "--with-alternatives") == 0) {
            withAlternatives = true;
        } else {
            return usage(argv[0]);
        }
    }
    auto baseDirectory = dataFolder.u16string();
    if (!baseDirectory.empty() && !baseDirectory.ends_with(platformPathSeparator())) {
        baseDirectory += platformPathSeparator();
    }

    try {
        TreadOnlyFileSystem fileSystem(withUserCorrections);
        TtransliterationManager engine(baseDirectory, fileSystem);
        std::optional<TalternativeWordsManager> alternatives;
        if (withAlternatives) {
            alternatives.emplace(engine, baseDirectory, fileSystem);
        }
        std::ios::sync_with_stdio(false);
        std::cin.tie(nullptr); // flushUnlessMoreInput flushes instead, when it has to
        std::string line;
        long lineNumber = 0;
        while (std::getline(std::cin, line)) {
            ++lineNumber;
            if (!line.empty() && line.back() == '\r') {
                line.pop_back();
            }
            auto text = decodeUtf8(line);
            if (!text) {
                std::cout.flush(); // the message comes after the lines before it
                std::fprintf(stderr,
                             "tolvirak-convert: line %ld is not valid UTF-8; copied as it is\n",
                             lineNumber);
                std::cout << line << '\n';
                flushUnlessMoreInput();
                continue;
            }
            std::u16string output;
            std::size_t i = 0;
            while (i < text->size()) {
                const bool blank = (*text)[i] == u' ' || (*text)[i] == u'\t';
                std::size_t end = i;
                while (end < text->size() &&
                       (((*text)[end] == u' ' || (*text)[end] == u'\t') == blank)) {
                    ++end;
                }
                const std::u16string_view piece = std::u16string_view(*text).substr(i, end - i);
                output += blank ? std::u16string(piece) : engine.farsiFromLatinWord(piece);
                i = end;
            }
            std::cout << encodeUtf8(output) << '\n';
            flushUnlessMoreInput();
        }
        std::cout.flush();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tolvirak-convert: %s\n", error.what());
        return 1;
    }
    return 0;
}
