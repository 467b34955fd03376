/*
 * Checks the trimming in win32ErrorText and its decimal fallback, and that throwLastError puts
 * what failed before the system's text.
 */
#include "platform/system/windows/lastErrorU.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace tolvirak {
namespace {

TEST(LastError, WhatFailedThenTheSystemsText) {
    const std::string denied = win32ErrorText(ERROR_ACCESS_DENIED);
    ASSERT_FALSE(denied.empty());
    EXPECT_NE(denied.back(), '.');
    EXPECT_NE(denied.back(), '\n');
    EXPECT_EQ(win32ErrorText(0x2FFFFFFF), "error 805306367") << "a code the system has no text for";
    try {
        // Set just before the call, since throwLastError reads the thread's last error first.
        SetLastError(ERROR_ACCESS_DENIED);
        throwLastError<std::runtime_error>("Cannot start a timer");
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), "Cannot start a timer: " + denied);
    }
}

} // namespace
} // namespace tolvirak
