// The built program run as a user runs it: its own process, its windows
// found on the screen and clicked through window messages, its effect read
// back from the registry of the current user.
#include "platform/registry/tests/registryTestSupport.h"
#include "prepare/mfU.h"
#include "prepare/prepareProgramU.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <windows.h>

namespace tolvirak {
namespace {

using testing::registryEntries;
using testing::TregistryEntry;

// The hive that the program writes, and the one that SetUp saves and TearDown restores.
constexpr auto user = TregistryRoot::currentUser;
// Milliseconds used for every wait: finding windows, waiting for the process to end, and waiting
// after it is terminated.
constexpr DWORD patience = 20000;

std::wstring programPath() {
    std::wstring path = L"Z:";
    for (const char c : std::string_view(TOLVIRAK_PREPARE_PROGRAM))
        path += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return path;
}

// The zeroed buffer makes a failed call give an empty string; captions longer than 511 characters
// come back cut short.
std::wstring textOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

// Waits until found() gives a window.
HWND waitFor(const std::function<HWND()>& found) {
    // Polls every 50 ms until patience runs out, then returns nullptr, which every caller checks.
    const ULONGLONG end = GetTickCount64() + patience;
    while (GetTickCount64() < end) {
        if (HWND window = found()) {
            return window;
        }
        Sleep(50);
    }
    return nullptr;
}

// A shown top-level window of the process with that caption, other than
// `except`.
HWND topWindow(DWORD process, const std::wstring& caption, HWND except = nullptr) {
    // Carries the criteria into the callback and the match out of it; the caption reference stays
    // valid because EnumWindows calls back before it returns.
    struct Tsearch {
        DWORD process;
        const std::wstring& caption;
        HWND except;
        HWND found = nullptr;
    } search{process, caption, except};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Tsearch*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.process && window != s.except && IsWindowVisible(window) &&
                textOf(window) == s.caption) {
                s.found = window;
                // FALSE ends the enumeration at the first match, so only one window is found even
                // when several fit.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The button of a window by its caption.
HWND button(HWND parent, const std::wstring& caption) {
    // Same pattern as in topWindow, searching the parent's descendants for a window of class
    // Button.
    struct Tsearch {
        const std::wstring& caption;
        HWND found = nullptr;
    } search{caption};
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto& s = *reinterpret_cast<Tsearch*>(data);
            wchar_t className[64] = {};
            GetClassNameW(window, className, 64);
            if (lstrcmpiW(className, L"Button") == 0 && textOf(window) == s.caption) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Copies each UTF-16 code unit into a wchar_t, which is also 16 bits on Windows, so the text
// passes through unchanged.
std::wstring wide(std::u16string_view text) {
    return {text.begin(), text.end()};
}

class PrepareProgramRun : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(IsWindow(GetDesktopWindow()));
        // The program writes the user's own Preload: what was there comes back.
        saved = registryEntries(registry, user, std::u16string(preloadKey));
        // As a new Windows user has it (Wine, too, makes it so when it is missing).
        registry.deleteTree(user, preloadKey);
        // The baseline that expectedPreload builds on: value 1 holds 00000409 and nothing else.
        registry.createKey(user, preloadKey);
        registry.setValue(user, preloadKey, u"1", TregistryValue(std::u16string(u"00000409")));
        // Quoted so that a path with spaces stays a single argument.
        std::wstring commandLine = L"\"" + programPath() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        ASSERT_TRUE(CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process))
            << "error " << GetLastError();
        // Only the process handle is used later, so the thread handle is closed at once.
        CloseHandle(process.hThread);
    }
    void TearDown() override {
        if (process.hProcess != nullptr) {
            // A zero timeout only checks the state: a program still running, for example after a
            // failed assertion, is killed with code 99 and awaited before its handle is closed.
            if (WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
                TerminateProcess(process.hProcess, 99);
                WaitForSingleObject(process.hProcess, patience);
            }
            CloseHandle(process.hProcess);
        }
        // The program's Preload is wiped and the saved one rebuilt; entries named "(key)" stand
        // for keys and all others are values.
        registry.deleteTree(user, preloadKey);
        for (const auto& [key, name, value] : saved) {
            if (name == u"(key)") {
                registry.createKey(user, key);
            } else {
                registry.setValue(user, key, name, value);
            }
        }
    }

    // The main form once its buttons can be clicked.
    HWND mainFormReady() {
        HWND form = waitFor(
            [&] { return topWindow(process.dwProcessId, L"Preparing your system for Tolvirak"); });
        if (form == nullptr) {
            ADD_FAILURE() << "the main form did not show";
            return nullptr;
        }
        // No system menu means the caption bar has no close box.
        EXPECT_EQ(GetWindowLongPtrW(form, GWL_STYLE) & WS_SYSMENU, 0);
        HWND yes = button(form, L"Yes, it is diplayed correctly");
        HWND no = button(form, L"No, it is incorrect (disconnected)");
        EXPECT_NE(yes, nullptr);
        EXPECT_NE(no, nullptr);
        // The buttons start disabled, so this polls until both are enabled before any click.
        EXPECT_NE(
            waitFor([&] { return IsWindowEnabled(yes) && IsWindowEnabled(no) ? yes : nullptr; }),
            nullptr)
            << "the buttons stayed disabled";
        return form;
    }
    void click(HWND control) {
        ASSERT_NE(control, nullptr);
        // Posted rather than sent, so the test thread is not blocked while the program runs a
        // modal box in answer to the click.
        PostMessageW(control, BM_CLICK, 0, 0);
    }
    DWORD exitCode() {
        EXPECT_EQ(WaitForSingleObject(process.hProcess, patience), WAIT_OBJECT_0)
            << "the program did not end";
        // 259 is STILL_ACTIVE, which stays in place if GetExitCodeProcess fails.
        DWORD code = 259;
        GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
    std::vector<TregistryEntry> preload() {
        auto entries = registryEntries(registry, user, std::u16string(preloadKey));
        // Drops the "(key)" markers so that only values are compared.
        std::erase_if(entries, [](const auto& entry) { return std::get<1>(entry) == u"(key)"; });
        return entries;
    }

    static std::vector<TregistryEntry> expectedPreload() {
        const std::u16string key(preloadKey);
        // The Farsi layout is expected as value 2, after the 00000409 that SetUp wrote at 1.
        return {{key, u"1", std::u16string(u"00000409")},
                {key, u"2", std::u16string(farsiKeyboardLayout)}};
    }

    Tregistry& registry = platformRegistry();
    std::vector<TregistryEntry> saved;
    PROCESS_INFORMATION process{};
};

TEST_F(PrepareProgramRun, YesAddsTheLayoutAndTheProgramEndsAfterTheMessage) {
    HWND form = mainFormReady();
    ASSERT_NE(form, nullptr);
    click(button(form, L"Yes, it is diplayed correctly"));
    // The message box is found by its title, read from prepareProgramTitle and widened.
    HWND box = waitFor([&] { return topWindow(process.dwProcessId, wide(prepareProgramTitle)); });
    ASSERT_NE(box, nullptr) << "no message box";
    click(button(box, L"OK"));
    EXPECT_EQ(exitCode(), 0u);
    EXPECT_EQ(preload(), expectedPreload());
}

TEST_F(PrepareProgramRun, NoAddsTheLayoutAndShowsThePictureUntilOk) {
    HWND form = mainFormReady();
    ASSERT_NE(form, nullptr);
    click(button(form, L"No, it is incorrect (disconnected)"));
    // The picture form shares the main form's caption, so it is found by excluding the main form's
    // handle.
    HWND picture = waitFor([&] {
        return topWindow(process.dwProcessId, L"Preparing your system for Tolvirak", form);
    });
    ASSERT_NE(picture, nullptr) << "no picture";
    EXPECT_FALSE(IsWindowVisible(form));
    click(button(picture, L"OK"));
    EXPECT_EQ(exitCode(), 0u);
    EXPECT_EQ(preload(), expectedPreload());
}

} // namespace
} // namespace tolvirak
