#pragma once
// What the add-in asks of the operating system: its own file name, the user's
// temporary folder and fonts added for the session.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvirak {

// The system could not answer; the message says what was asked.
class EsystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TsystemServices {
public:
    virtual ~TsystemServices() = default;
    // The full file name of the library that holds this code (the program's
    // when it is linked into a program), whatever its length. Windows:
    // GetModuleFileNameW of the code's own module; elsewhere the shared
    // object that dladdr finds for the code.
    virtual std::filesystem::path libraryFileName() = 0;
    // The user's folder for temporary files, whatever its length. Windows:
    // GetTempPathW (it ends in a separator); elsewhere TMPDIR, else /tmp.
    virtual std::filesystem::path temporaryFolder() = 0;
    // Makes the fonts of a font file usable in this process until it ends
    // (AddFontResourceW); the number of fonts added, 0 when the file cannot
    // be read or holds no font.
    virtual int addFontResource(const std::filesystem::path& fontFile) = 0;
    // The font families that the process can use. Windows: every family that
    // GDI lists; elsewhere the families of the files added with
    // addFontResource, read from the files with FreeType.
    virtual std::vector<std::u16string> fontFamilies() = 0;
};

// The platform's services, one for the whole process.
TsystemServices& platformSystemServices();

// Reads a text of unknown length from a call in the style of the Windows
// API: read(buffer, capacity) fills buffer and returns the text's length
// when it fitted, or, when it did not, capacity or the capacity needed; 0
// means failure. The buffer starts at initialCapacity code units and grows
// until the text fits. Throws EsystemError naming what when read fails or
// the text would exceed maximumCapacity.
std::u16string readGrowingText(const std::function<std::size_t(char16_t*, std::size_t)>& read,
                               const std::string& what, std::size_t initialCapacity = 260,
                               std::size_t maximumCapacity = 1 << 20);

} // namespace tolvirak
