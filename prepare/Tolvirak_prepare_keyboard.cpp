// The program Tolvirak_prepare_keyboard: the composition root, and the one
// place that chooses the form toolkit. Until the system's own toolkit
// exists, forms are shown headless, which needs a scripted user; without
// one the program says so and ends.
#include "headlessToolkitU.h"
#include "prepareProgramU.h"

#include <cstdio>
#include <exception>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

int runProgram() {
    using namespace tolvirak;
    try {
        TsteadyEventLoop loop;
        TcurrentEventLoop current(loop);
        TheadlessToolkit toolkit;
        auto platformLayouts = createPlatformKeyboardLayoutService();
        TnoKeyboardLayouts noLayouts;
        runPrepareKeyboard(toolkit,
                           {platformRegistry(), platformLayouts ? *platformLayouts : noLayouts});
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Tolvirak_prepare_keyboard: %s\n", error.what());
        return 1;
    }
}

} // namespace

#ifdef _WIN32
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return runProgram();
}
#else
int main() {
    return runProgram();
}
#endif
