#include "util/PoolStop.h"

#include <gtest/gtest.h>

#include <atomic>

// A job that takes longer to wind up than the framework's own stop allows (a read stuck on a slow
// disk, or a machine too loaded to run it): it is asked to stop and waited for, and no thread is
// killed, which would end the process.
TEST (PoolStop, AJobSlowToWindUpIsAskedToStopAndWaitedForWithNoThreadKilled)
{
    std::atomic<bool> started { false }, asked { false }, finished { false };
    juce::ThreadPool pool (2);
    pool.addJob (
        [&]
        {
            started = true;
            auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();

            while (! job->shouldExit())
                juce::Thread::sleep (5);

            asked = true;
            const auto until = juce::Time::getMillisecondCounter() + 6000;

            while (juce::Time::getMillisecondCounter() < until)
                juce::Thread::sleep (10);

            finished = true;
        });

    while (! started)
        juce::Thread::yield();

    util::stopPoolWithoutKill (pool);
    EXPECT_TRUE (asked);
    EXPECT_TRUE (finished);
    EXPECT_EQ (pool.getNumJobs(), 0);
}
