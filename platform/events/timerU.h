#pragma once
// TTimer: a component that ticks on the current thread's event loop.

#include "platform/events/eventLoopU.h"
#include "platform/forms/formsU.h"

namespace tolvirak {

class TTimer : public TComponent {
public:
    // Runs on the event loop that is current when the timer is made.
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled; }
    // Switching on a running timer keeps its period; switching off stops it.
    void setEnabled(bool value);
    Tmilliseconds Interval() const { return interval; }
    // A new interval restarts a running timer's period; 0 stops its ticks.
    void setInterval(Tmilliseconds value);

    // Raised at each tick with the timer as sender.
    TNotifyEvent OnTimer;

private:
    void update();

    TeventLoop& loop;
    bool enabled = true;
    Tmilliseconds interval = 1000;
    TeventLoop::TtimerHandle handle = 0;
};

} // namespace tolvirak
