/*
 * Checks the event loops with the manual loop, whose clock moves only through advance. Timers tick
 * once per elapsed interval, by due time and then by start order. A tick may stop or start timers,
 * and posted messages run after the current event in posting order. A zero interval is refused,
 * TcurrentEventLoop scopes nest per thread, and the steady loop runs timers in real time.
 */
#include "platform/events/eventLoopU.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace tolvirak {
namespace {

TEST(ManualEventLoop, TicksFallIntoTheTimeAdvanced) {
    TmanualEventLoop loop;
    std::vector<Tmilliseconds> ticks;
    loop.startTimer(200, [&] { ticks.push_back(loop.now()); });
    loop.advance(199);
    EXPECT_TRUE(ticks.empty());
    loop.advance(1);
    EXPECT_EQ(ticks, (std::vector<Tmilliseconds>{200}));
    loop.advance(650);
    // From 200 the clock moves to 850, so the ticks due at 400, 600 and 800 all run within this
    // one advance, and 1000 is not reached.
    EXPECT_EQ(ticks, (std::vector<Tmilliseconds>{200, 400, 600, 800}));
    EXPECT_EQ(loop.now(), 850);
}

TEST(ManualEventLoop, TimersInterleaveByDueTimeThenStartOrder) {
    TmanualEventLoop loop;
    std::string order;
    loop.startTimer(100, [&] { order += 'a'; });
    loop.startTimer(150, [&] { order += 'b'; });
    loop.startTimer(100, [&] { order += 'c'; });
    loop.advance(300);
    EXPECT_EQ(order, "acbacabc"); // 100 a c, 150 b, 200 a c, 300 a b c
}

TEST(ManualEventLoop, TickMayStopAndStartTimers) {
    TmanualEventLoop loop;
    int ticks = 0;
    TeventLoop::TtimerHandle self = 0;
    TeventLoop::TtimerHandle other =
        loop.startTimer(50, [&] { ADD_FAILURE() << "stopped timer ticked"; });
    // self is assigned only after startTimer returns, but the lambda reads it by reference at tick
    // time, so the third tick stops its own timer.
    self = loop.startTimer(10, [&] {
        ++ticks;
        loop.stopTimer(other);
        if (ticks == 3) {
            loop.stopTimer(self);
        }
    });
    loop.advance(1000);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(loop.runningTimers(), 0u);
    loop.stopTimer(12345); // unknown: ignored
}

TEST(ManualEventLoop, PostedMessagesRunAfterTheEventInOrder) {
    TmanualEventLoop loop;
    std::string order;
    loop.startTimer(100, [&] {
        order += 't';
        loop.post([&] {
            order += '1';
            // Posted from inside a posted message, it still runs within the same advance, after
            // '2', which was queued earlier.
            loop.post([&] { order += '3'; });
        });
        loop.post([&] { order += '2'; });
    });
    loop.advance(100);
    EXPECT_EQ(order, "t123");
    loop.post([&] { order += 'p'; });
    EXPECT_EQ(loop.pendingMessages(), 1u);
    loop.runPostedMessages();
    EXPECT_EQ(order, "t123p");
}

TEST(ManualEventLoop, RejectsIntervalsOfZero) {
    TmanualEventLoop loop;
    EXPECT_THROW(loop.startTimer(0, [] {}), std::invalid_argument);
}

TEST(CurrentEventLoop, ScopedPerThread) {
    EXPECT_EQ(TeventLoop::currentOrNull(), nullptr);
    EXPECT_THROW(TeventLoop::current(), std::logic_error);
    TmanualEventLoop outer;
    TmanualEventLoop inner;
    {
        TcurrentEventLoop useOuter(outer);
        {
            TcurrentEventLoop useInner(inner);
            EXPECT_EQ(&TeventLoop::current(), &inner);
        }
        EXPECT_EQ(&TeventLoop::current(), &outer);
    }
    EXPECT_EQ(TeventLoop::currentOrNull(), nullptr);
}

TEST(SteadyEventLoop, RunsTimersInRealTime) {
    TsteadyEventLoop loop;
    int ticks = 0;
    loop.startTimer(5, [&] { ++ticks; });
    loop.runFor(32);
    EXPECT_GE(ticks, 1); // real time: only that it ticks, never how often
    EXPECT_GE(loop.now(), 32);
}

} // namespace
} // namespace tolvirak
