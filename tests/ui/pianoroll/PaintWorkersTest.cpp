#include "ui/pianoroll/PaintWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

namespace
{
/** Runs one frame whose jobs on a worker stop there for sleepMs without using a processor, as a
    worker waiting for a core does; the calling thread's own jobs wait until a worker took one. */
void runAFrameAWorkerWaitsIn (PaintWorkers& workers, int sleepMs = 200)
{
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> workerStarted { false };
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds (30);
    auto job = [&] (int)
    {
        if (std::this_thread::get_id() != caller)
        {
            workerStarted = true;
            std::this_thread::sleep_for (std::chrono::milliseconds (sleepMs));
            return;
        }
        while (! workerStarted && std::chrono::steady_clock::now() < bound)
            std::this_thread::yield();
    };
    workers.run (8, job);
    ASSERT_TRUE (workerStarted) << "no worker took a job within 30 s";
}

std::set<std::thread::id> threadsOfAFrame (PaintWorkers& workers, int jobs)
{
    std::mutex guard;
    std::set<std::thread::id> seen;
    std::atomic<int> calls { 0 };
    auto job = [&] (int)
    {
        ++calls;
        const std::lock_guard<std::mutex> held (guard);
        seen.insert (std::this_thread::get_id());
    };
    workers.run (jobs, job);
    EXPECT_EQ (calls.load(), jobs);
    return seen;
}
} // namespace

TEST (PaintWorkers, SharingIsLostWhenTheFrameTookLongerThanItsJobsOwnProcessorTime)
{
    struct Case
    {
        double frameMs, jobsProcessorMs;
        bool lost;
    };
    const Case cases[] = {
        { 2.0, 10.0, false }, // five cores shared the work
        { 9.9, 10.0, false }, // barely, but still ahead of one thread
        { 14.0, 10.0, false }, // a little behind: a late wake-up, not yet a reason to give up sharing
        { 16.0, 10.0, true }, // the workers waited for cores
        { 40.0, 6.0, true },
        { 0.3, 0.05, true }, // waking the workers cost more than the work
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.frameMs << " ms for " << c.jobsProcessorMs << " ms of work");
        EXPECT_EQ (PaintWorkers::sharingLost (c.frameMs, c.jobsProcessorMs), c.lost);
    }
}

TEST (PaintWorkers, FramesWhoseWorkersWaitedRunTheNextFramesOnTheCallingThreadUntilTheBackOffPasses)
{
    struct Case
    {
        double backOffMs;
        bool sharesAfter;
    };
    const Case cases[] = { { 60000.0, false }, { 0.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.backOffMs);
        PaintWorkers workers (3, c.backOffMs);
        ASSERT_EQ (workers.getNumWorkers(), 3);
        EXPECT_TRUE (workers.isSharing());

        runAFrameAWorkerWaitsIn (workers);
        EXPECT_TRUE (workers.isSharing()) << "one frame lost is a late wake-up";
        runAFrameAWorkerWaitsIn (workers);
        EXPECT_EQ (workers.isSharing(), c.sharesAfter);

        if (! c.sharesAfter)
        {
            // Every job of the next frame, on the calling thread only.
            const auto seen = threadsOfAFrame (workers, 16);
            EXPECT_EQ (seen, std::set<std::thread::id> { std::this_thread::get_id() });
        }
    }
}

TEST (PaintWorkers, WithoutWorkersEveryJobRunsOnTheCallingThreadOnce)
{
    PaintWorkers workers (0, 500.0);
    EXPECT_FALSE (workers.isSharing());
    EXPECT_EQ (threadsOfAFrame (workers, 5), std::set<std::thread::id> { std::this_thread::get_id() });
}

TEST (PaintWorkers, WorkersTakeJobsOfAFrameThatBeganBeforeTheyFirstRan)
{
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        PaintWorkers workers (2, 0.0);
        runAFrameAWorkerWaitsIn (workers, 1); // at once: the threads may not have run yet
    }
}
