// The program Tolvirak_prepare_keyboard: the composition root. It runs on
// Windows alone: its forms are real windows, its timers run on the thread's
// message loop, and the registry and keyboard layouts are the system's.
#include "platform/events/windows/win32EventLoopU.h"
#include "platform/forms/windows/win32ToolkitU.h"
#include "platform/text/textU.h"
#include "platform/text/windows/wideTextU.h"
#include "prepare/prepareProgramU.h"

#include <exception>
#include <string>
#include <windows.h>

namespace {

std::u16string messageOf(const std::exception& error) {
    return tolvirak::decodeUtf8(error.what()).value_or(u"An error whose text is not UTF-8");
}

// A failure that ends the program, told in the system's own message box: the
// form toolkit may be what failed.
void reportFailure(const std::exception& error) {
    const std::wstring text = tolvirak::wideOf(messageOf(error));
    const std::wstring title = tolvirak::wideOf(tolvirak::prepareProgramTitle);
    MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_TOPMOST);
}

int runProgram() {
    using namespace tolvirak;
    try {
        Twin32EventLoop loop;
        TcurrentEventLoop current(loop);
        Twin32Toolkit toolkit;
        // As a program's application does: a failing tick is told, and the
        // program goes on.
        loop.setFailureHandler([&toolkit](std::exception_ptr failure) {
            try {
                try {
                    std::rethrow_exception(failure);
                } catch (const std::exception& error) {
                    showMessageBox(toolkit, messageOf(error), std::u16string(prepareProgramTitle),
                                   TmessageBoxIcon::error);
                }
            } catch (...) {
                // Nothing may leave the message dispatch; the failure is dropped.
            }
        });
        auto platformLayouts = createPlatformKeyboardLayoutService();
        TnoKeyboardLayouts noLayouts;
        runPrepareKeyboard(toolkit,
                           {platformRegistry(), platformLayouts ? *platformLayouts : noLayouts});
        return 0;
    } catch (const std::exception& error) {
        reportFailure(error);
        return 1;
    }
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return runProgram();
}
