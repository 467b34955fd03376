/*
 * On POSIX the test's registry is a file named by TOLVIRAK_REGISTRY_FILE inside a fresh temporary
 * folder, set while this place lives.
 */
#include "platform/registry/tests/registryTestSupport.h"
#include "tests/support/temporaryFolder.h"

#include <optional>

namespace tolvirak::testing {

struct TtestRegistryPlace::Tstate {
    TtemporaryFolder folder;
    // Declared after the folder, so it is destroyed first and the variable is put back before the
    // folder goes.
    std::optional<TscopedEnvironment> place;
};

TtestRegistryPlace::TtestRegistryPlace() : state(std::make_unique<Tstate>()) {
    state->place.emplace("TOLVIRAK_REGISTRY_FILE",
                         (state->folder.path() / "registry.txt").string());
}

TtestRegistryPlace::~TtestRegistryPlace() = default;

// Nothing to do: the file already holds every root.
void TtestRegistryPlace::redirectCurrentUser() {}

void TtestRegistryPlace::makeMachineWritesFail() {
    // A folder that cannot be made: a file stands where it would be.
    const auto blocker = state->folder.write("not a folder", "");
    state->place.reset();
    state->place.emplace("TOLVIRAK_REGISTRY_FILE", (blocker / "registry.txt").string());
}

} // namespace tolvirak::testing
