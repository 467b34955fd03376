// The shell's "Open" through ShellExecuteW.
#include "platform/shell/shellU.h"

#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

namespace tolvirak {

namespace {

class TshellExecuteOpener final : public TshellOpener {
public:
    void open(const std::u16string& link) override {
        // No parent window, no parameters, no working folder; the result is not read.
        ShellExecuteW(nullptr, L"Open", reinterpret_cast<const wchar_t*>(link.c_str()), L"",
                      nullptr, SW_SHOWNORMAL);
    }
};

} // namespace

std::unique_ptr<TshellOpener> createPlatformShellOpener() {
    return std::make_unique<TshellExecuteOpener>();
}

} // namespace tolvirak
