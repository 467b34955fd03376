// The services on Linux: dladdr for the library's file, TMPDIR, and a
// process-wide list of the font families of the files added, read with
// FreeType.
#include "platform/system/systemServicesU.h"
#include "platform/text/textU.h"

#include <dlfcn.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <system_error>

namespace tolvirak {

namespace {

// Decodes UTF-8 when it is valid; otherwise widens each byte to the code point of the same value,
// so byte 0xE9 becomes U+00E9 and no family name is dropped for its encoding.
std::u16string utf16(const std::string& text) {
    if (auto decoded = decodeUtf8(text)) {
        return *std::move(decoded);
    }
    std::u16string result;
    for (const char c : text)
        result += static_cast<char16_t>(static_cast<unsigned char>(c));
    return result;
}

// The family names of the faces in a font file; empty when FreeType cannot
// read it.
std::vector<std::u16string> familiesInFile(const std::filesystem::path& file) {
    // Each call makes and frees its own FreeType library, so no FreeType state is shared between
    // calls or threads.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return {};
    std::vector<std::u16string> families;
    // Starts at one so that face 0 is opened; its num_faces then sets how many faces a collection
    // holds. A face that fails to open ends the loop with the names read so far, which is none for
    // a missing file or one that is not a font.
    FT_Long faceCount = 1;
    for (FT_Long index = 0; index < faceCount; ++index) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, file.c_str(), index, &face) != 0) break;
        faceCount = face->num_faces;
        if (face->family_name != nullptr && *face->family_name != '\0') {
            families.push_back(utf16(face->family_name));
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return families;
}

class TposixSystemServices final : public TsystemServices {
public:
    std::filesystem::path libraryFileName() override {
        Dl_info info{};
        // Looks up the object holding platformSystemServices' own code, so the answer is the
        // library when built as one and the program otherwise.
        if (dladdr(reinterpret_cast<void*>(&platformSystemServices), &info) == 0 ||
            info.dli_fname == nullptr || *info.dli_fname == '\0') {
            throw EsystemError("The system did not give the library's file name");
        }
        std::filesystem::path name(info.dli_fname);
        std::error_code error;
        if (!name.is_absolute()) {
            // The program itself is named as it was started; /proc knows it whole.
            const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
            if (!error && std::filesystem::equivalent(program, name, error)) return program;
            // When /proc cannot be read or names another file, the name is resolved against the
            // current folder.
            name = std::filesystem::absolute(name, error);
        }
        return name;
    }

    std::filesystem::path temporaryFolder() override {
        const char* folder = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        if (folder != nullptr && *folder != '\0') return folder;
        return "/tmp";
    }

    int addFontResource(const std::filesystem::path& fontFile) override {
        // The file is read before the lock is taken, so slow parsing does not hold up other
        // callers.
        const auto families = familiesInFile(fontFile);
        const std::lock_guard lock(guard);
        for (const auto& family : families) {
            if (std::find(added.begin(), added.end(), family) == added.end()) {
                added.push_back(family);
            }
        }
        // Counts the file's named faces, not the families newly added: adding the same file again
        // returns the same count.
        return static_cast<int>(families.size());
    }

    std::vector<std::u16string> fontFamilies() override {
        const std::lock_guard lock(guard);
        return added;
    }

private:
    std::mutex guard;
    std::vector<std::u16string> added;
};

} // namespace

TsystemServices& platformSystemServices() {
    // One instance per process, built on the first call, so the added families last until the
    // process ends.
    static TposixSystemServices services;
    return services;
}

} // namespace tolvirak
