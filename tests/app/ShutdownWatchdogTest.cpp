/*
 * Checks that a finished ShutdownWatchdog leaves the process alive, and that a hung shutdown or
 * teardown is ended with exit code zero and a message on stderr.
 */
#include "app/ShutdownWatchdog.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
[[noreturn]] void hangForever()
{
    for (;;)
        ::pause();
}
} // namespace

TEST (ShutdownWatchdogTest, AFinishedShutdownKeepsTheProcess)
{
    ShutdownWatchdog watchdog;
    EXPECT_TRUE (watchdog.isRunning());
    watchdog.finish();
    EXPECT_FALSE (watchdog.isRunning());
    watchdog.finish();
}

// Each case runs in a child process that hangs the way a stuck shutdown step would.
TEST (ShutdownWatchdogDeathTest, AHungShutdownEndsWithExitCodeZero)
{
    // This style runs the child from a fresh start of the test binary instead of a bare fork,
    // which is risky once threads exist.
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_EXIT (
        {
            ShutdownWatchdog watchdog;
            hangForever();
        },
        ::testing::ExitedWithCode (0),
        "shutdown took too long");

    EXPECT_EXIT (
        {
            ShutdownWatchdog::startFinalExitTimer();
            hangForever();
        },
        ::testing::ExitedWithCode (0),
        "teardown took too long");
}
