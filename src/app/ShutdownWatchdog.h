#pragma once

#include <atomic>
#include <thread>

/** Ends the process with exit code 0 when the shutdown has not finished 4000 ms after this
    object was made. `finish` stops it; the destructor finishes too. Its thread touches only the
    finished flag, since shutdown may already have destroyed everything else.
*/
class ShutdownWatchdog
{
public:
    static constexpr int sleepMs = 50;
    static constexpr int maximumSleeps = 80;
    static constexpr int finalExitDelayMs = 2000;

    ShutdownWatchdog();
    ~ShutdownWatchdog();

    /** Marks the shutdown as done and waits for the watchdog thread to end. */
    void finish();

    /** True when the watchdog thread could be started. */
    bool isRunning() const noexcept { return thread.joinable(); }

    /** Starts a detached thread that ends the process with exit code 0 after 2000 ms, cutting
        short whatever teardown is still running then.
    */
    static void startFinalExitTimer();

private:
    std::atomic<bool> finished{ false };
    std::thread thread;

    ShutdownWatchdog (const ShutdownWatchdog&) = delete;
    ShutdownWatchdog& operator= (const ShutdownWatchdog&) = delete;
};
