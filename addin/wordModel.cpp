#include "wordModel.h"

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
TWordApplication::~TWordApplication() = default;

} // namespace tolvirak
