#pragma once
// The add-in as Word finds it: the add-in key that registering the library
// wrote names a program identifier, the class keys lead to the library, and
// the library is loaded at run time and reached only through its exports.

#include "hosts/wordsim/host/addinLoaderU.h"
#include "platform/registry/registryU.h"

#include <memory>
#include <string>

namespace tolvirak {

class TregisteredAddinLoader final : public TaddinLoader {
public:
    // registry: where Word reads its add-in keys and the classes; programId:
    // the add-in that Word loads when it starts.
    TregisteredAddinLoader(Tregistry& registry, std::u16string programId);

    // The library gets the run's folders and code page through the
    // environment (XDG_DATA_HOME, TMPDIR, TOLVIRAK_ANSI_CODE_PAGE) while the
    // add-in is loaded. Throws std::runtime_error naming the key or the file
    // when the add-in is not registered, its class or library is missing, the
    // library cannot be loaded, lacks an export or refuses a call.
    std::unique_ptr<TloadedAddin> load(const TaddinEnvironment& environment) override;

private:
    Tregistry& registry;
    std::u16string programId;
};

} // namespace tolvirak
