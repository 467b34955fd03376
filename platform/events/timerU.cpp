/*
 * Keeps one loop timer running only while the TTimer is enabled with a positive interval; each
 * change of either goes through update, which stops the old loop timer and starts it anew.
 */
#include "platform/events/timerU.h"

namespace tolvirak {

TTimer::TTimer(TComponent* owner) : TComponent(owner), loop(TeventLoop::current()) {
    update();
}

TTimer::~TTimer() {
    loop.stopTimer(handle);
}

void TTimer::setEnabled(bool value) {
    // This equality check is why switching on a running timer keeps its period.
    if (value != enabled) {
        enabled = value;
        update();
    }
}

void TTimer::setInterval(Tmilliseconds value) {
    if (value != interval) {
        interval = value;
        update();
    }
}

void TTimer::update() {
    loop.stopTimer(handle);
    handle = 0;
    if (enabled && interval > 0) {
        handle = loop.startTimer(interval, [this] {
            // A copy, so that a handler may free the timer.
            if (const auto handler = OnTimer) {
                handler(this);
            }
        });
    }
}

} // namespace tolvirak
