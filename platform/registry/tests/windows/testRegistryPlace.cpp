#include "platform/registry/tests/registryTestSupport.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <windows.h>

namespace tolvirak::testing {

namespace {

const std::wstring testsKey = L"Software\\Tolvirak tests";

// Tests run side by side in one Wine prefix, so a failed creation is tried
// again before it fails the test; the message names the error.
HKEY createKey(const std::wstring& path) {
    LSTATUS status = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 5; ++attempt) {
        HKEY key = nullptr;
        status = RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr,
                                 REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        if (status == ERROR_SUCCESS) return key;
        Sleep(50);
    }
    throw std::runtime_error("Cannot create the test's registry key (error " +
                             std::to_string(status) + ")");
}

void redirect(HKEY root, HKEY to) {
    if (RegOverridePredefKey(root, to) != ERROR_SUCCESS) {
        throw std::runtime_error("Cannot redirect a registry root for the test");
    }
}

} // namespace

struct TtestRegistryPlace::Tstate {
    std::wstring key;
    HKEY classes = nullptr;
    HKEY machine = nullptr;
    HKEY user = nullptr;
};

TtestRegistryPlace::TtestRegistryPlace() : state(std::make_unique<Tstate>()) {
    static std::atomic<int> made{0};
    state->key =
        testsKey + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    state->classes = createKey(state->key + L"\\HKEY_CLASSES_ROOT");
    state->machine = createKey(state->key + L"\\HKEY_LOCAL_MACHINE");
    redirect(HKEY_CLASSES_ROOT, state->classes);
    redirect(HKEY_LOCAL_MACHINE, state->machine);
}

TtestRegistryPlace::~TtestRegistryPlace() {
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
    if (state->user != nullptr) {
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        RegCloseKey(state->user);
    }
    RegCloseKey(state->classes);
    RegCloseKey(state->machine);
    RegDeleteTreeW(HKEY_CURRENT_USER, state->key.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, state->key.c_str());
    // The common parent stays: removing it could race with another test
    // making its own key below it.
}

void TtestRegistryPlace::redirectCurrentUser() {
    if (state->user == nullptr) {
        state->user = createKey(state->key + L"\\HKEY_CURRENT_USER");
        redirect(HKEY_CURRENT_USER, state->user);
    }
}

void TtestRegistryPlace::makeMachineWritesFail() {
    // Nothing can be made below a key that has been removed.
    RegDeleteTreeW(state->machine, nullptr);
    RegDeleteKeyW(HKEY_CURRENT_USER, (state->key + L"\\HKEY_LOCAL_MACHINE").c_str());
}

} // namespace tolvirak::testing
