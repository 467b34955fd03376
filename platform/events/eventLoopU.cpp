#include "platform/events/eventLoopU.h"

#include <stdexcept>
#include <thread>

namespace tolvirak {

TeventLoop*& TeventLoop::currentSlot() {
    thread_local TeventLoop* loop = nullptr;
    return loop;
}

TeventLoop& TeventLoop::current() {
    if (!currentSlot()) {
        throw std::logic_error("No event loop is current on this thread");
    }
    return *currentSlot();
}

TeventLoop* TeventLoop::currentOrNull() {
    return currentSlot();
}

TcurrentEventLoop::TcurrentEventLoop(TeventLoop& loop) : previous(TeventLoop::currentSlot()) {
    TeventLoop::currentSlot() = &loop;
}

TcurrentEventLoop::~TcurrentEventLoop() {
    TeventLoop::currentSlot() = previous;
}

TeventLoop::TtimerHandle TqueuedEventLoop::startTimer(Tmilliseconds interval,
                                                      std::function<void()> tick) {
    if (interval <= 0) {
        throw std::invalid_argument("A timer needs an interval above 0 ms");
    }
    const TtimerHandle handle = nextHandle++;
    timers.emplace(handle, Ttimer{interval, now() + interval, nextOrder++,
                                  std::make_shared<std::function<void()>>(std::move(tick))});
    return handle;
}

void TqueuedEventLoop::stopTimer(TtimerHandle handle) {
    timers.erase(handle);
}

void TqueuedEventLoop::post(std::function<void()> message) {
    messages.push_back(std::move(message));
}

void TqueuedEventLoop::runPostedMessages() {
    while (!messages.empty()) {
        auto message = std::move(messages.front());
        messages.pop_front();
        message();
    }
}

bool TqueuedEventLoop::nextDue(Tmilliseconds& due) const {
    bool found = false;
    for (const auto& [handle, timer] : timers) {
        if (!found || timer.due < due) {
            due = timer.due;
            found = true;
        }
    }
    return found;
}

void TqueuedEventLoop::fireTimersUntil(Tmilliseconds time) {
    runPostedMessages();
    for (;;) {
        auto earliest = timers.end();
        for (auto it = timers.begin(); it != timers.end(); ++it) {
            if (it->second.due <= time &&
                (earliest == timers.end() || it->second.due < earliest->second.due ||
                 (it->second.due == earliest->second.due &&
                  it->second.order < earliest->second.order))) {
                earliest = it;
            }
        }
        if (earliest == timers.end()) {
            break;
        }
        setTime(earliest->second.due);
        earliest->second.due += earliest->second.interval;
        if (coalesceLateTicks && earliest->second.due <= now()) {
            earliest->second.due = now() + earliest->second.interval;
        }
        // The tick may stop or restart its own timer, or others.
        const auto tick = earliest->second.tick;
        (*tick)();
        runPostedMessages();
    }
}

void TmanualEventLoop::advance(Tmilliseconds milliseconds) {
    const Tmilliseconds target = time + milliseconds;
    fireTimersUntil(target);
    time = target;
    runPostedMessages();
}

TsteadyEventLoop::TsteadyEventLoop() : start(std::chrono::steady_clock::now()) {
    coalesceLateTicks = true;
}

Tmilliseconds TsteadyEventLoop::now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
}

void TsteadyEventLoop::runFor(Tmilliseconds milliseconds) {
    const Tmilliseconds end = now() + milliseconds;
    for (;;) {
        fireTimersUntil(now());
        const Tmilliseconds current = now();
        if (current >= end) {
            break;
        }
        Tmilliseconds due = end;
        if (nextDue(due) && due > end) {
            due = end;
        }
        if (due > current) {
            std::this_thread::sleep_for(std::chrono::milliseconds(due - current));
        }
    }
}

} // namespace tolvirak
