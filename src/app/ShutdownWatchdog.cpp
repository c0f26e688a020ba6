/*
 * Limits how long the process may take to end, with two independent threads: a joinable one that
 * polls a flag, and a detached one that only sleeps. Both end the process through the same
 * function, which runs no destructors or exit handlers, so a teardown that hangs there cannot hold
 * it up.
 */
#include "app/ShutdownWatchdog.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>
#include <unistd.h>

namespace
{
[[noreturn]] void endProcessNow (const char* reason) noexcept
{
    [[maybe_unused]] const auto written = ::write (2, reason, std::char_traits<char>::length (reason));
    std::_Exit (0);
}
} // namespace

ShutdownWatchdog::ShutdownWatchdog()
{
    try
    {
        thread = std::thread (
            [this]
            {
                for (int sleeps = 0;; ++sleeps)
                {
                    if (finished.load (std::memory_order_acquire))
                        return;

                    // 80 sleeps of 50 ms make the 4000 ms limit. The flag is read first, so a
                    // finish during the last sleep still counts.
                    if (sleeps == maximumSleeps)
                        endProcessNow ("Orvane: shutdown took too long, exiting\n");

                    std::this_thread::sleep_for (std::chrono::milliseconds (sleepMs));
                }
            });
    }
    catch (const std::system_error&)
    {
        // Without a thread the shutdown still runs; only its time limit is lost.
    }
}

ShutdownWatchdog::~ShutdownWatchdog() { finish(); }

void ShutdownWatchdog::finish()
{
    finished.store (true, std::memory_order_release);

    // After a first call the thread is no longer joinable, so the destructor can call this again.
    if (thread.joinable())
        thread.join();
}

void ShutdownWatchdog::startFinalExitTimer()
{
    try
    {
        std::thread (
            []
            {
                std::this_thread::sleep_for (std::chrono::milliseconds (finalExitDelayMs));
                endProcessNow ("Orvane: teardown took too long, exiting\n");
            })
            .detach();
    }
    catch (const std::system_error&)
    {
    }
}
