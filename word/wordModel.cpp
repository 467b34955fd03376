/*
 * Builds the refusal exception's message, gives each interface's destructor one home, and tells
 * from a version string whether Word shows the ribbon.
 */
#include "word/wordModel.h"

#include <utility>

namespace tolvirak {

EwordCallRefused::EwordCallRefused(std::string member, const std::string& reason)
    : std::runtime_error("Word refused " + member + ": " + reason),
      refusedMember(std::move(member)) {}

// Out of line, so that each interface's vtable lives in one object file.
TWordFont::~TWordFont() = default;
TWordWords::~TWordWords() = default;
TWordRange::~TWordRange() = default;
TWordSelection::~TWordSelection() = default;
TWordDocument::~TWordDocument() = default;
TWordDocuments::~TWordDocuments() = default;
TWordSystem::~TWordSystem() = default;
TWordFontNames::~TWordFontNames() = default;
TWordCommandBarControl::~TWordCommandBarControl() = default;
TWordCommandBar::~TWordCommandBar() = default;
TWordCommandBars::~TWordCommandBars() = default;
TWordApplication::~TWordApplication() = default;

// Reads leading digits as the major number, stopping at the first other character or once it
// reaches 1000. "11.0" gives 11 and false, and "16.0" gives 16 and true; a string not starting
// with a digit gives false.
bool wordVersionHasRibbon(std::u16string_view version) {
    int major = 0;
    std::size_t i = 0;
    for (; i < version.size() && version[i] >= u'0' && version[i] <= u'9' && major < 1000; ++i) {
        major = major * 10 + (version[i] - u'0');
    }
    return i > 0 && major >= 12;
}

} // namespace tolvirak
