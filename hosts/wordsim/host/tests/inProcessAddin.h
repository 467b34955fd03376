#pragma once
// The add-in's module linked into the test program, for the driver's tests:
// the same module that the library makes, on the platform's services, with
// a folder of the test's own standing where the library's folder stands.

#include "hosts/wordsim/host/addinLoaderU.h"

#include <filesystem>
#include <memory>

namespace tolvirak::testing {

// libraryFolder: what the library would find beside itself (combined.txt,
// hash.txt, IranNastaliq.ttf, help/).
std::unique_ptr<TaddinLoader> createInProcessAddinLoader(std::filesystem::path libraryFolder);

} // namespace tolvirak::testing
