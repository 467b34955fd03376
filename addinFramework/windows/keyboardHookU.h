#pragma once
// The keyboard hook of a Windows user-interface thread: each key message
// that the thread's message loop takes from its queue goes to a handler
// first, which may keep it from the window it was meant for.

#include "addinFramework/addinFrameworkU.h"

#include <functional>
#include <memory>
#include <string>

namespace tolvirak {

class TkeyboardHook {
public:
    // The record of a key message (a press, an auto-repeat or a release);
    // false keeps the key from the window. The add-in connection's keyDown
    // is such a handler.
    using TkeyHandler = std::function<bool(const TadxKeyDownEventArgs& args)>;

    // Hooks the calling thread's keyboard until destruction, which must be
    // on the same thread. With a targetWindowClass, only the keys typed
    // while the thread's focus window is of that class, or inside a window
    // of it, reach keyDown; the others go on unseen. Throws
    // std::logic_error when the thread has a hook of this kind already and
    // std::system_error when Windows refuses the hook.
    explicit TkeyboardHook(TkeyHandler keyDown, std::u16string targetWindowClass = {});
    ~TkeyboardHook();
    TkeyboardHook(const TkeyboardHook&) = delete;
    TkeyboardHook& operator=(const TkeyboardHook&) = delete;

    struct Timpl;

private:
    std::unique_ptr<Timpl> impl;
};

} // namespace tolvirak
