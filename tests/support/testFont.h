#pragma once
// A font file whose family no system has installed: DejaVu Sans with its
// name table saying "Tolvir" where it said "DejaVu".

#include <filesystem>
#include <string>

namespace tolvirak::testing {

// The family name of the font that writeTestFont writes.
inline const std::u16string testFontFamily = u"Tolvir Sans";

// Writes the font to path; throws std::runtime_error when DejaVu Sans cannot
// be read or its name table not found.
void writeTestFont(const std::filesystem::path& path);

} // namespace tolvirak::testing
