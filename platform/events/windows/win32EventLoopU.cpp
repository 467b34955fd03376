/*
 * Runs timers and posted callbacks as messages of a message-only window that belongs to the
 * constructing thread, so any message loop on that thread dispatches them. Timpl holds the state
 * the window procedure reaches through the window's user data: timers keyed by the id passed to
 * SetTimer, and a queue of callbacks with one posted window message per entry. Each callback runs
 * inside guarded, so no exception crosses the system's dispatch.
 */
#include "platform/events/windows/win32EventLoopU.h"

#include "platform/system/windows/lastErrorU.h"

#include <chrono>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <windows.h>

namespace tolvirak {

namespace {

constexpr wchar_t windowClass[] = L"TolvirakEventLoop";
constexpr UINT postedMessage = WM_APP + 0x100;

} // namespace

struct Twin32EventLoop::Timpl {
    HWND window = nullptr;
    // Shared, so that a tick keeps its callback alive while it stops its own timer and erases this
    // entry.
    std::map<TtimerHandle, std::shared_ptr<std::function<void()>>> timers;
    std::deque<std::function<void()>> messages;
    // Numbers from 1 up serve both as handles and as SetTimer's timer ids, which WM_TIMER brings
    // back in wParam.
    TtimerHandle nextHandle = 1;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::function<void(std::exception_ptr)> onFailure;

    template <typename Taction> void guarded(Taction action) {
        try {
            action();
        } catch (...) {
            if (onFailure) {
                onFailure(std::current_exception());
            } else {
                OutputDebugStringA("Tolvirak: an exception escaped a timer or a posted message\n");
            }
        }
    }

    void tick(TtimerHandle handle) {
        const auto found = timers.find(handle);
        if (found == timers.end()) {
            // A WM_TIMER already queued for a timer that has since been stopped finds no entry and
            // does nothing.
            return;
        }
        // The tick may stop its own timer.
        const auto action = found->second;
        guarded([&] { (*action)(); });
    }

    void runOnePosted() {
        if (messages.empty()) {
            return;
        }
        // Taken off the queue before it runs, so a message it posts lands behind those already
        // queued.
        auto message = std::move(messages.front());
        messages.pop_front();
        guarded([&] { message(); });
    }

    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam) {
        // Null before the constructor stores impl and after the destructor clears it; messages
        // then get the default handling.
        auto* self = reinterpret_cast<Timpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (self != nullptr) {
            if (message == WM_TIMER) {
                self->tick(static_cast<TtimerHandle>(wParam));
                return 0;
            }
            if (message == postedMessage) {
                self->runOnePosted();
                return 0;
            }
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
};

Twin32EventLoop::Twin32EventLoop() : impl(std::make_unique<Timpl>()) {
    WNDCLASSEXW description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = &Timpl::windowProcedure;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = windowClass;
    // A second loop on another thread finds the class registered.
    if (RegisterClassExW(&description) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        throwLastError<std::runtime_error>("Cannot register the event loop's window class");
    }
    impl->window = CreateWindowExW(0, windowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                   GetModuleHandleW(nullptr), nullptr);
    if (impl->window == nullptr) {
        throwLastError<std::runtime_error>("Cannot create the event loop's window");
    }
    SetWindowLongPtrW(impl->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl.get()));
}

Twin32EventLoop::~Twin32EventLoop() {
    for (const auto& [handle, tick] : impl->timers) {
        KillTimer(impl->window, static_cast<UINT_PTR>(handle));
    }
    // Cleared before DestroyWindow, so messages sent during destruction no longer reach impl.
    SetWindowLongPtrW(impl->window, GWLP_USERDATA, 0);
    DestroyWindow(impl->window);
}

TeventLoop::TtimerHandle Twin32EventLoop::startTimer(Tmilliseconds interval,
                                                     std::function<void()> tick) {
    if (interval <= 0) {
        throw std::invalid_argument("A timer needs an interval above 0 ms");
    }
    if (interval > Tmilliseconds{USER_TIMER_MAXIMUM}) {
        throw std::invalid_argument("A timer's interval is too long for the system");
    }
    // The number is used up even when SetTimer fails; the callback is stored only after SetTimer
    // succeeds.
    const TtimerHandle handle = impl->nextHandle++;
    if (SetTimer(impl->window, static_cast<UINT_PTR>(handle), static_cast<UINT>(interval),
                 nullptr) == 0) {
        throwLastError<std::runtime_error>("Cannot start a timer");
    }
    impl->timers.emplace(handle, std::make_shared<std::function<void()>>(std::move(tick)));
    return handle;
}

void Twin32EventLoop::stopTimer(TtimerHandle handle) {
    // Unknown or already stopped handles are ignored, because only an erased entry leads to
    // KillTimer.
    if (impl->timers.erase(handle) != 0) {
        KillTimer(impl->window, static_cast<UINT_PTR>(handle));
    }
}

void Twin32EventLoop::post(std::function<void()> message) {
    impl->messages.push_back(std::move(message));
    if (!PostMessageW(impl->window, postedMessage, 0, 0)) {
        // Taken back when posting fails, so each queued callback keeps exactly one window message
        // that will run it.
        impl->messages.pop_back();
        throwLastError<std::runtime_error>("Cannot post a message");
    }
}

Tmilliseconds Twin32EventLoop::now() const {
    // Milliseconds since this loop was made, read from the steady clock, so changes of the system
    // clock do not move it.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 impl->start)
        .count();
}

void Twin32EventLoop::setFailureHandler(std::function<void(std::exception_ptr)> handler) {
    impl->onFailure = std::move(handler);
}

std::size_t Twin32EventLoop::runningTimers() const {
    return impl->timers.size();
}

std::size_t Twin32EventLoop::pendingMessages() const {
    return impl->messages.size();
}

} // namespace tolvirak
