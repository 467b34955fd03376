#pragma once
// The single-threaded event loop of the user-interface thread: timers and
// posted messages. Nothing else in the system knows about real time.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace tolvirak {

using Tmilliseconds = std::int64_t;

// The loop that the thread's timers and posted messages run on. One is
// current per thread while a TcurrentEventLoop holds it.
class TeventLoop {
public:
    using TtimerHandle = std::uint64_t;

    virtual ~TeventLoop() = default;

    // Starts a periodic timer whose first tick comes one interval from now
    // (interval > 0). tick runs on this loop's thread.
    virtual TtimerHandle startTimer(Tmilliseconds interval, std::function<void()> tick) = 0;
    // Stops a timer; a stopped or unknown handle is ignored.
    virtual void stopTimer(TtimerHandle handle) = 0;
    // Queues a message that runs after the current event has returned.
    virtual void post(std::function<void()> message) = 0;
    // The loop's time in milliseconds.
    virtual Tmilliseconds now() const = 0;

    // The loop of this thread; throws std::logic_error when there is none.
    static TeventLoop& current();
    static TeventLoop* currentOrNull();

private:
    friend class TcurrentEventLoop;
    static TeventLoop*& currentSlot();
};

// Makes a loop current on this thread for the lifetime of the object.
class TcurrentEventLoop {
public:
    explicit TcurrentEventLoop(TeventLoop& loop);
    ~TcurrentEventLoop();
    TcurrentEventLoop(const TcurrentEventLoop&) = delete;
    TcurrentEventLoop& operator=(const TcurrentEventLoop&) = delete;

private:
    TeventLoop* previous;
};

// Timers and messages kept in order of due time; the subclasses decide how
// time passes.
class TqueuedEventLoop : public TeventLoop {
public:
    TtimerHandle startTimer(Tmilliseconds interval, std::function<void()> tick) override;
    void stopTimer(TtimerHandle handle) override;
    void post(std::function<void()> message) override;
    bool timerRunning(TtimerHandle handle) const { return timers.count(handle) != 0; }
    std::size_t runningTimers() const { return timers.size(); }
    std::size_t pendingMessages() const { return messages.size(); }

    // Runs the posted messages, also those that they post.
    void runPostedMessages();

protected:
    // The due time of the earliest timer, or nothing.
    bool nextDue(Tmilliseconds& due) const;
    // Fires every timer due at or before `time`, one tick at a time in order
    // of due time (then of starting), moving the loop's time to each tick.
    void fireTimersUntil(Tmilliseconds time);
    virtual void setTime(Tmilliseconds time) = 0;
    // A timer that fell behind ticks once and then keeps its period from now,
    // as a message timer does; a manual loop keeps every tick instead.
    bool coalesceLateTicks = false;

private:
    struct Ttimer {
        Tmilliseconds interval;
        Tmilliseconds due;
        std::uint64_t order;
        std::shared_ptr<std::function<void()>> tick;
    };
    std::map<TtimerHandle, Ttimer> timers;
    std::deque<std::function<void()>> messages;
    TtimerHandle nextHandle = 1;
    std::uint64_t nextOrder = 0;
};

// A loop whose clock the caller moves by hand: advance(100) runs every tick
// and message that falls into those 100 ms, in order.
class TmanualEventLoop final : public TqueuedEventLoop {
public:
    Tmilliseconds now() const override { return time; }
    void advance(Tmilliseconds milliseconds);

protected:
    void setTime(Tmilliseconds value) override { time = value; }

private:
    Tmilliseconds time = 0;
};

// A loop on the steady clock of this machine, for programs that run for real.
class TsteadyEventLoop final : public TqueuedEventLoop {
public:
    TsteadyEventLoop();

    Tmilliseconds now() const override;
    // Runs timers and messages as they fall due for the given time.
    void runFor(Tmilliseconds milliseconds);

protected:
    void setTime(Tmilliseconds) override {}

private:
    std::chrono::steady_clock::time_point start;
};

} // namespace tolvirak
