#include "registryTestSupport.h"

#include <atomic>
#include <stdexcept>
#include <windows.h>

namespace tolvirak::testing {

namespace {

const std::wstring testsKey = L"Software\\Tolvirak tests";

HKEY createKey(const std::wstring& path) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS) {
        throw std::runtime_error("Cannot create the test's registry key");
    }
    return key;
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
    // Goes once no other test's key is left in it.
    RegDeleteKeyW(HKEY_CURRENT_USER, testsKey.c_str());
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
