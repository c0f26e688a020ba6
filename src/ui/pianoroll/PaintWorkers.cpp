/*
 * Shares one frame's numbered jobs between worker threads and the calling thread. runErased
 * publishes the jobs under the lock and raises generation; the workers wake on that change, and
 * all threads take indices in drain until none are left. The caller returns only when unfinished
 * reaches zero, so no job still uses its contexts. Enough losing frames in a row make it work
 * alone for backOffMs.
 */
#include "ui/pianoroll/PaintWorkers.h"

#include <juce_core/juce_core.h>

#include <ctime>

namespace
{
// Elsewhere than on Windows this counts only the time the thread really ran; on Windows it is wall
// time, so waits count too.
double threadProcessorMs() noexcept
{
#if JUCE_WINDOWS
    return juce::Time::getMillisecondCounterHiRes();
#else
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec * 1.0e-6;
#endif
}
} // namespace

PaintWorkers::PaintWorkers() : PaintWorkers (-1, 500.0) {}

// A negative count chooses by processor: 8 give 5 workers, 4 give 2, and 2 or fewer give none, so
// every frame runs alone.
PaintWorkers::PaintWorkers (int workers, double backOff) : backOffMs (backOff)
{
    // Leaves cores to the audio thread and the rest of the application.
    if (workers < 0)
        workers = juce::jlimit (0, 5, juce::SystemStats::getNumCpus() - 2);

    for (int i = 0; i < workers; ++i)
        threads.emplace_back ([this] { work(); });
}

bool PaintWorkers::isSharing() const noexcept
{
    return ! threads.empty() && juce::Time::getMillisecondCounterHiRes() >= aloneUntilMs;
}

void PaintWorkers::runAlone (int jobs, void (*function) (void*, int), void* jobContext, void (*first) (void*),
                             void* firstContext)
{
    if (first != nullptr)
        first (firstContext);

    for (int i = 0; i < jobs; ++i)
        function (jobContext, i);
}

PaintWorkers::~PaintWorkers()
{
    {
        // Set under the lock, so a worker about to wait cannot miss both the flag and the wake-up.
        const std::lock_guard<std::mutex> guard (lock);
        quitting = true;
    }

    wake.notify_all();

    for (auto& t : threads)
        t.join();
}

void PaintWorkers::runErased (int jobs, void (*function) (void*, int), void* jobContext, void (*first) (void*),
                              void* firstContext)
{
    if (! isSharing() || jobs <= 1)
    {
        runAlone (jobs, function, jobContext, first, firstContext);
        return;
    }

    const auto started = juce::Time::getMillisecondCounterHiRes();
    std::unique_lock<std::mutex> held (lock);
    jobsProcessorMs = 0.0;
    call = function;
    context = jobContext;
    // next counts jobs handed out and unfinished those not yet completed; they differ while jobs
    // run, which is why the caller waits on unfinished.
    next = 0;
    count = jobs;
    unfinished = jobs;
    ++generation;
    held.unlock();
    wake.notify_all();

    double firstMs = 0.0;
    if (first != nullptr)
    {
        // first runs beside the workers' jobs here but before them in runAlone, so jobs must not
        // depend on its having finished.
        const auto before = threadProcessorMs();
        first (firstContext);
        firstMs = threadProcessorMs() - before;
    }

    held.lock();
    drain (held);
    finished.wait (held, [this] { return unfinished == 0; });
    call = nullptr;
    context = nullptr;

    const auto now = juce::Time::getMillisecondCounterHiRes();
    lostFrames = sharingLost (now - started, jobsProcessorMs + firstMs) ? lostFrames + 1 : 0;
    if (lostFrames >= lostFramesToFallBack)
    {
        lostFrames = 0;
        aloneUntilMs = now + backOffMs;
    }
}

void PaintWorkers::drain (std::unique_lock<std::mutex>& held)
{
    while (next < count)
    {
        const int i = next++;
        const auto function = call;
        const auto jobContext = context;
        // The lock is released while the job runs, so other threads can take the next index.
        held.unlock();
        const auto before = threadProcessorMs();
        function (jobContext, i);
        const auto took = threadProcessorMs() - before;
        held.lock();

        jobsProcessorMs += took;
        if (--unfinished == 0)
            finished.notify_one();
    }
}

void PaintWorkers::work()
{
    // Every thread starts before the first frame: one that first ran after a frame had begun would
    // otherwise take that frame as seen and miss it.
    std::unique_lock<std::mutex> held (lock);
    unsigned seen = 0;

    for (;;)
    {
        wake.wait (held, [&] { return quitting || generation != seen; });

        if (quitting)
            return;

        // A worker that wakes after the jobs are taken finds next at count, and drain returns
        // without touching the context.
        seen = generation;
        drain (held);
    }
}
