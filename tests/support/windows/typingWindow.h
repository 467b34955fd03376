#pragma once
// A focused top-level window of the test that keys are typed into with
// SendInput, and the loop that runs this thread's messages until they came.

#include <functional>
#include <vector>
#include <windows.h>

namespace tolvirak::testing {

// A key going down or up as SendInput types it.
struct TtypedKey {
    WORD virtualKey;
    bool up = false;
    bool extended = false;
};

// The key as SendInput takes it, with its scan code from the keyboard layout.
INPUT keyInput(const TtypedKey& key);

// How the loop takes each message: at once, or after peeking at it with
// PM_NOREMOVE, as Word's loop does.
enum class TmessageTaking { remove, peekFirst };

// Runs this thread's messages until done or ten seconds have passed; false
// when the time ran out.
bool runMessagesUntil(const std::function<bool()>& done,
                      TmessageTaking taking = TmessageTaking::remove);

class TtypingWindow {
public:
    // Marks the end of what type typed; its key messages are the window's
    // own and reach no handler.
    static constexpr WORD endMark = VK_F24;

    // Takes each message of the window first; those it returns false for go
    // on to DefWindowProcW.
    using Thandler = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;

    // Makes the window, of a window class of that name, top-level or a child
    // of parent (handle() is null when that failed); its messages are taken
    // as taking says, in focus, type and runMessagesUntil.
    TtypingWindow(const wchar_t* title, Thandler handler,
                  TmessageTaking taking = TmessageTaking::remove,
                  const wchar_t* className = L"TolvirakTypingWindow", HWND parent = nullptr);
    ~TtypingWindow();
    TtypingWindow(const TtypingWindow&) = delete;
    TtypingWindow& operator=(const TtypingWindow&) = delete;

    HWND handle() const { return window; }

    // Shows the window in the foreground with the keyboard focus; false when
    // the focus never came.
    bool focus();
    // Types the keys and the end mark, and runs the messages until the end
    // mark has reached the window.
    void type(const std::vector<TtypedKey>& keys);
    bool runMessagesUntil(const std::function<bool()>& done) const;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);

    Thandler handler;
    TmessageTaking taking;
    HWND window = nullptr;
    bool endMarkSeen = false;
};

} // namespace tolvirak::testing
