/*
 * Sends keyboard input to a test window through SendInput and waits for it by running this
 * thread's messages. type turns each TtypedKey into an INPUT with keyInput, then adds a press and
 * a release of the end-mark key. It runs messages until windowProcedure has seen that release. The
 * object's pointer is stored in GWLP_USERDATA so that windowProcedure can pass other messages to
 * its handler. runMessagesUntil either removes each message at once or peeks at it first, as
 * taking says, and gives up after ten seconds.
 */
#include "tests/support/windows/typingWindow.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

namespace tolvirak::testing {

INPUT keyInput(const TtypedKey& key) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key.virtualKey;
    // MapVirtualKeyW returns 0 when the current layout has no scan code for the key.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key.virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (key.up ? KEYEVENTF_KEYUP : 0) | (key.extended ? KEYEVENTF_EXTENDEDKEY : 0);
    return input;
}

bool runMessagesUntil(const std::function<bool()>& done, TmessageTaking taking) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        // The deadline is checked only between messages, so a handler that blocks can keep the
        // loop running past ten seconds.
        if (std::chrono::steady_clock::now() > deadline) return false;
        MSG message;
        const bool peeked =
            taking == TmessageTaking::remove || PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        if (peeked && PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        } else {
            // Sleeping 5 ms while the queue is empty keeps the loop from spinning as it waits for
            // keys still on their way.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}

TtypingWindow::TtypingWindow(const wchar_t* title, Thandler handler, TmessageTaking taking,
                             const wchar_t* className, HWND parent)
    : handler(std::move(handler)), taking(taking) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    RegisterClassW(&windowClass); // fails harmlessly once it is registered
    window = CreateWindowExW(0, windowClass.lpszClassName, title,
                             parent ? WS_CHILD | WS_VISIBLE : WS_OVERLAPPEDWINDOW, parent ? 0 : 100,
                             parent ? 0 : 100, 300, 200, parent, nullptr, windowClass.hInstance,
                             nullptr);
    // Until this call windowProcedure finds no pointer, so messages sent during CreateWindowExW go
    // straight to DefWindowProcW.
    if (window) SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TtypingWindow::~TtypingWindow() {
    if (window) DestroyWindow(window);
}

bool TtypingWindow::focus() {
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(window);
    // The system may refuse SetForegroundWindow, so success is decided only by whether the focus
    // actually arrives within ten seconds.
    return runMessagesUntil([&] { return GetFocus() == window; });
}

void TtypingWindow::type(const std::vector<TtypedKey>& keys) {
    std::vector<INPUT> inputs;
    for (const TtypedKey& key : keys)
        inputs.push_back(keyInput(key));
    // The end mark's press and release follow the keys in the same SendInput batch, so its release
    // comes in after all of them.
    inputs.push_back(keyInput({endMark}));
    inputs.push_back(keyInput({endMark, true}));
    // The flag is reset before sending, so a release left over from an earlier type cannot end
    // this wait.
    endMarkSeen = false;
    // SendInput returns how many events it inserted. A smaller number fails the assertion, and
    // ASSERT_EQ then returns from type.
    ASSERT_EQ(SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)),
              inputs.size());
    ASSERT_TRUE(runMessagesUntil([&] { return endMarkSeen; })) << "the keys never came";
}

bool TtypingWindow::runMessagesUntil(const std::function<bool()>& done) const {
    return tolvirak::testing::runMessagesUntil(done, taking);
}

LRESULT CALLBACK TtypingWindow::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                                LPARAM lParam) {
    auto* typing = reinterpret_cast<TtypingWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (typing) {
        const bool keyMessage = message == WM_KEYDOWN || message == WM_SYSKEYDOWN ||
                                message == WM_KEYUP || message == WM_SYSKEYUP;
        if (keyMessage && wParam == endMark) {
            // Only the release ends the wait, so type cannot finish while the end-mark key is
            // still down.
            if (message == WM_KEYUP || message == WM_SYSKEYUP) typing->endMarkSeen = true;
            return 0;
        }
        if (typing->handler && typing->handler(message, wParam, lParam)) return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace tolvirak::testing
