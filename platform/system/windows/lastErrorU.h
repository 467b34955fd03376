#pragma once
// Win32 failures told one way: what failed, then the system's text for the
// error ("Cannot open file \"C:\\x\": Access is denied"), raised as the
// calling layer's own error type.

#include <string>
#include <string_view>
#include <utility>
#include <windows.h>

namespace tolvirak {

// The system's text for a Win32 error code, without its closing period and
// line break; "error N" when the system has none.
inline std::string win32ErrorText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring reason = length ? std::wstring(text, length) : std::wstring();
    if (text) {
        LocalFree(text);
    }
    while (!reason.empty() &&
           (reason.back() == L'\n' || reason.back() == L'\r' || reason.back() == L'.')) {
        reason.pop_back();
    }
    if (reason.empty()) {
        return "error " + std::to_string(error);
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    WideCharToMultiByte(CP_UTF8, 0, reason.data(), static_cast<int>(reason.size()), bytes.data(),
                        size, nullptr, nullptr);
    return bytes;
}

// Throws Terror(what + ": " + the text of error, extra...).
template <typename Terror, typename... Textra>
[[noreturn]] void throwWin32Error(std::string_view what, DWORD error, Textra&&... extra) {
    throw Terror(std::string(what) + ": " + win32ErrorText(error), std::forward<Textra>(extra)...);
}

// The same for the thread's last error, read before anything else is done.
template <typename Terror, typename... Textra>
[[noreturn]] void throwLastError(std::string_view what, Textra&&... extra) {
    const DWORD error = GetLastError();
    throwWin32Error<Terror>(what, error, std::forward<Textra>(extra)...);
}

} // namespace tolvirak
