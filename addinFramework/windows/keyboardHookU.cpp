#include "addinFramework/windows/keyboardHookU.h"

#include "platform/system/windows/lastErrorU.h"

#include <iterator>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <windows.h>

namespace tolvirak {

struct TkeyboardHook::Timpl {
    HHOOK hook = nullptr;
    TkeyHandler keyDown;
    std::u16string targetWindowClass;
};

namespace {

// The hook of this thread; the hook procedure runs on the thread that set it.
thread_local TkeyboardHook::Timpl* threadHook = nullptr;
// A key taken while the handler runs (from a message loop inside it) goes on
// without the handler.
thread_local bool handlerRunning = false;

TadxKeyDownEventArgs keyDownEventArgs(WPARAM virtualKey, LPARAM flags) {
    TadxKeyDownEventArgs args;
    args.Ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    args.Alt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    args.Shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    args.KeyStrokeFlags = static_cast<std::int32_t>(static_cast<std::uint32_t>(flags));
    args.VirtualKey = static_cast<std::int32_t>(virtualKey & 0xFFFF);
    return args;
}

// Whether the thread's focus window is of the class or lies inside a
// window of it.
bool focusIsWithin(const std::u16string& windowClass) {
    const HWND desktop = GetDesktopWindow();
    for (HWND window = GetFocus(); window != nullptr && window != desktop;
         window = GetAncestor(window, GA_PARENT)) {
        wchar_t name[257];
        const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
        if (length > 0 &&
            windowClass == std::u16string_view(reinterpret_cast<const char16_t*>(name), length)) {
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK hookProcedure(int code, WPARAM wParam, LPARAM lParam) {
    // Only HC_ACTION: the message is being taken from the queue. A peek that
    // leaves it there (HC_NOREMOVE) comes before the taking of the same key.
    if (code == HC_ACTION && threadHook && !handlerRunning &&
        (threadHook->targetWindowClass.empty() || focusIsWithin(threadHook->targetWindowClass))) {
        try {
            // A copy: the handler may free the hook (a disconnection).
            const TkeyboardHook::TkeyHandler handler = threadHook->keyDown;
            const auto args = keyDownEventArgs(wParam, lParam);
            handlerRunning = true;
            struct Tdone {
                ~Tdone() { handlerRunning = false; }
            } done;
            if (handler && !handler(args)) {
                return 1;
            }
        } catch (...) {
            // A failing handler lets the key through.
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace

TkeyboardHook::TkeyboardHook(TkeyHandler keyDown, std::u16string targetWindowClass) {
    if (threadHook) {
        throw std::logic_error("The thread's keyboard is hooked already");
    }
    // The module that holds the hook procedure: the add-in's library in Word.
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&hookProcedure), &module);
    HHOOK hook = SetWindowsHookExW(WH_KEYBOARD, hookProcedure, module, GetCurrentThreadId());
    if (!hook) {
        throwLastError<std::runtime_error>("The keyboard hook could not be set");
    }
    impl.reset(new Timpl{hook, std::move(keyDown), std::move(targetWindowClass)});
    threadHook = impl.get();
}

TkeyboardHook::~TkeyboardHook() {
    UnhookWindowsHookEx(impl->hook);
    threadHook = nullptr;
}

} // namespace tolvirak
