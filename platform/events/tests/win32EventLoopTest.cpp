/*
 * Runs the Win32 event loop under a real message pump on the test's thread. Timers tick and stop
 * as asked, and posted messages wait for the pump and then run in posting order. An exception from
 * a tick or a message reaches the failure handler, while later ticks and messages still run.
 */
#include "platform/events/windows/win32EventLoopU.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <windows.h>

namespace tolvirak {
namespace {

// Runs the thread's messages as a program's loop does, until done() or the
// time is up; true when done() was reached.
template <typename Tdone> bool runMessagesUntil(Tdone done, DWORD milliseconds = 5000) {
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!done()) {
        // Bounds the wait, so a loop that never reaches done() fails the test instead of hanging
        // it.
        if (GetTickCount64() > end) {
            return false;
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            DispatchMessageW(&message);
        }
        // With no handles given, this only sleeps until new input arrives or 10 ms pass; then
        // done() is checked again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
    return true;
}

TEST(Win32EventLoop, TimersTickInTheThreadsMessageLoopUntilStopped) {
    Twin32EventLoop loop;
    std::vector<Tmilliseconds> fast;
    int slow = 0;
    TeventLoop::TtimerHandle fastTimer = 0;
    fastTimer = loop.startTimer(20, [&] {
        fast.push_back(loop.now());
        if (fast.size() == 3) {
            loop.stopTimer(fastTimer);
        }
    });
    loop.startTimer(200, [&] { ++slow; });
    // The slow timer's first tick comes well after the fast timer's three ticks, so the pump runs
    // long enough to show whether a stopped timer goes on ticking.
    ASSERT_TRUE(runMessagesUntil([&] { return slow > 0; }));
    EXPECT_EQ(fast.size(), 3u) << "a stopped timer ticked again";
    EXPECT_GE(fast.front(), 20 - 10) << "the first tick comes one interval after the start";
    EXPECT_EQ(loop.runningTimers(), 1u);
    loop.stopTimer(12345); // unknown: ignored
    EXPECT_THROW(loop.startTimer(0, [] {}), std::invalid_argument);
}

TEST(Win32EventLoop, PostedMessagesRunInOrderAfterTheCurrentEvent) {
    Twin32EventLoop loop;
    std::string order;
    loop.post([&] {
        order += '1';
        loop.post([&] { order += '3'; });
        order += 'a';
    });
    loop.post([&] { order += '2'; });
    EXPECT_EQ(order, "") << "a posted message waits for the message loop";
    ASSERT_TRUE(runMessagesUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, "1a23");
    EXPECT_EQ(loop.pendingMessages(), 0u);
}

TEST(Win32EventLoop, AFailingTickGoesToTheHandlerAndTheLoopGoesOn) {
    Twin32EventLoop loop;
    std::vector<std::string> failures;
    loop.setFailureHandler([&](std::exception_ptr failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            failures.emplace_back(error.what());
        }
    });
    int ticks = 0;
    loop.startTimer(10, [&] {
        if (++ticks == 1) {
            throw std::runtime_error("tick failed");
        }
    });
    bool posted = false;
    loop.post([] { throw std::runtime_error("message failed"); });
    loop.post([&] { posted = true; });
    ASSERT_TRUE(runMessagesUntil([&] { return ticks >= 3 && posted; }));
    // The message fails first, because both posts are queued before the 10 ms timer can fire.
    EXPECT_EQ(failures, (std::vector<std::string>{"message failed", "tick failed"}));
}

} // namespace
} // namespace tolvirak
