#pragma once
// The event loop of a Windows user-interface thread: timers and posted
// messages run as window messages of a message-only window, so whichever
// message loop the thread runs (the program's, a modal form's, Word's)
// dispatches them.

#include "platform/events/eventLoopU.h"

#include <exception>
#include <functional>
#include <memory>

namespace tolvirak {

class Twin32EventLoop final : public TeventLoop {
public:
    // Made and used on one thread, which must run a message loop.
    Twin32EventLoop();
    ~Twin32EventLoop() override;
    Twin32EventLoop(const Twin32EventLoop&) = delete;
    Twin32EventLoop& operator=(const Twin32EventLoop&) = delete;

    TtimerHandle startTimer(Tmilliseconds interval, std::function<void()> tick) override;
    void stopTimer(TtimerHandle handle) override;
    void post(std::function<void()> message) override;
    Tmilliseconds now() const override;

    // No exception may pass through the system's message dispatch: one that
    // escapes a tick or a message goes to this handler (by default it is
    // reported to the debugger and dropped).
    void setFailureHandler(std::function<void(std::exception_ptr)> handler);

    std::size_t runningTimers() const;
    std::size_t pendingMessages() const;

    struct Timpl;

private:
    std::unique_ptr<Timpl> impl;
};

} // namespace tolvirak
