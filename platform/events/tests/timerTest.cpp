/*
 * Checks TTimer against a manual loop. The fixture makes that loop current before any timer is
 * made, because a timer binds to the current loop. It also gives the timers one owner, and
 * makeTimer records the loop's time at each tick.
 */
#include "platform/events/timerU.h"

#include <gtest/gtest.h>
#include <vector>

namespace tolvirak {
namespace {

class Timer : public ::testing::Test {
protected:
    TmanualEventLoop loop;
    TcurrentEventLoop current{loop};
    TComponent owner{nullptr};
    std::vector<Tmilliseconds> ticks;

    TTimer& makeTimer(Tmilliseconds interval, bool enabled) {
        auto* timer = new TTimer(&owner);
        timer->setEnabled(enabled);
        timer->setInterval(interval);
        timer->OnTimer = [this, timer](TObject* sender) {
            EXPECT_EQ(sender, timer);
            ticks.push_back(loop.now());
        };
        return *timer;
    }
};

TEST_F(Timer, TicksAtItsIntervalWhileEnabled) {
    TTimer& timer = makeTimer(200, false);
    loop.advance(1000);
    EXPECT_TRUE(ticks.empty());
    timer.setEnabled(true);
    loop.advance(450);
    // Switched on at 1000 with interval 200, the timer ticks at 1200 and 1400; 1600 lies beyond
    // 1450.
    EXPECT_EQ(ticks, (std::vector<Tmilliseconds>{1200, 1400}));
    timer.setEnabled(false);
    loop.advance(1000);
    EXPECT_EQ(ticks.size(), 2u);
}

// Switching on a running timer does not restart its period.
TEST_F(Timer, SwitchingOnARunningTimerKeepsItsPeriod) {
    TTimer& timer = makeTimer(200, true);
    loop.advance(150);
    // The timer is enabled already, so setEnabled(true) changes nothing, and the tick stays due at
    // 200 rather than 350.
    timer.setEnabled(true);
    loop.advance(50);
    EXPECT_EQ(ticks, (std::vector<Tmilliseconds>{200}));
    timer.setInterval(300); // a new interval starts the period anew
    loop.advance(299);
    EXPECT_EQ(ticks.size(), 1u);
    loop.advance(1);
    // setInterval(300) at 200 restarted the period, so the next tick falls at 500.
    EXPECT_EQ(ticks, (std::vector<Tmilliseconds>{200, 500}));
}

TEST_F(Timer, FreedWithItsOwner) {
    {
        TComponent module(nullptr);
        auto* timer = new TTimer(&module);
        timer->setInterval(100);
        timer->OnTimer = [this](TObject*) { ticks.push_back(loop.now()); };
        loop.advance(100);
    }
    loop.advance(1000);
    EXPECT_EQ(ticks, (std::vector<Tmilliseconds>{100}));
    EXPECT_EQ(loop.runningTimers(), 0u);
}

TEST_F(Timer, TickMayFreeItsTimer) {
    auto* timer = new TTimer(&owner);
    timer->setInterval(100);
    int count = 0;
    timer->OnTimer = [&](TObject* sender) {
        ++count;
        // Deleting the sender inside its own tick must end both its ticks and its place among
        // owner's components.
        delete sender;
    };
    loop.advance(500);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(owner.ComponentCount(), 0);
}

} // namespace
} // namespace tolvirak
