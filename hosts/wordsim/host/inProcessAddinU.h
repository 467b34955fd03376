#pragma once
// The add-in linked into the host program: the module with its ribbon made
// here and the controller on the platform's services, the library's folder
// standing where the loaded library would stand. It serves until the host
// loads the registered library instead.

#include "addinLoaderU.h"

#include <filesystem>
#include <memory>

namespace tolvirak {

// libraryFolder: what the library would find beside itself (combined.txt,
// hash.txt, IranNastaliq.ttf, help/).
std::unique_ptr<TaddinLoader> createInProcessAddinLoader(std::filesystem::path libraryFolder);

} // namespace tolvirak
