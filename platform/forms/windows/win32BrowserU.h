#pragma once
// The system's web-browser control hosted in a window of ours: made in
// place in the window, sized with it, and closed and released when the
// window is destroyed. OLE is initialised on the thread for as long as the
// control lives (a thread that already has a single-threaded apartment
// keeps it; a thread of the multithreaded apartment gets no control).

#include <string>
#include <windows.h>

namespace tolvirak {

class Twin32BrowserControl {
public:
    // Makes the control in window, which keeps it until it is destroyed;
    // nullptr when it cannot be made (the window stays as it was).
    static Twin32BrowserControl* host(HWND window);
    // The control that window hosts, or nullptr.
    static Twin32BrowserControl* of(HWND window);

    Twin32BrowserControl(const Twin32BrowserControl&) = delete;
    Twin32BrowserControl& operator=(const Twin32BrowserControl&) = delete;

    // Asks the control to show location (a URL or a local file's path); the
    // control's answer, kept as lastNavigation().
    HRESULT navigate(const std::u16string& location);
    HRESULT lastNavigation() const { return navigation; }
    // Where the control says it is; empty before it got anywhere.
    std::u16string locationURL() const;
    // The control's own window inside ours, or nullptr.
    HWND controlWindow() const;

private:
    struct Tparts;
    explicit Twin32BrowserControl(HWND window);
    ~Twin32BrowserControl();
    HRESULT make();
    void close();
    void fit();
    static LRESULT CALLBACK subclassProcedure(HWND window, UINT message, WPARAM wParam,
                                              LPARAM lParam, UINT_PTR id, DWORD_PTR data);

    HWND window;
    Tparts* parts = nullptr;
    bool oleInitialised = false;
    HRESULT navigation = S_FALSE;
};

} // namespace tolvirak
