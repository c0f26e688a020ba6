#include "util/PoolStop.h"

#include <vector>

namespace util
{
namespace
{
// Run once on each of the pool's threads: a thread that has run it takes no further job.
class EndThreadJob final : public juce::ThreadPoolJob
{
public:
    EndThreadJob (juce::CriticalSection& endedLock, std::vector<juce::Thread*>& endedThreads,
                  juce::WaitableEvent& ran)
        : juce::ThreadPoolJob ("End pool thread"), lock (endedLock), ended (endedThreads), hasRun (ran)
    {
    }

    JobStatus runJob() override
    {
        auto* thread = juce::Thread::getCurrentThread();
        jassert (thread != nullptr);
        thread->signalThreadShouldExit();
        {
            const juce::ScopedLock sl (lock);
            ended.push_back (thread);
        }
        hasRun.signal();
        return jobHasFinished;
    }

private:
    juce::CriticalSection& lock;
    std::vector<juce::Thread*>& ended;
    juce::WaitableEvent& hasRun;
};
} // namespace

void stopPoolWithoutKill (juce::ThreadPool& pool)
{
    pool.removeAllJobs (true, -1);

    const auto numThreads = (size_t) pool.getNumThreads();
    juce::CriticalSection lock;
    std::vector<juce::Thread*> ended;
    juce::WaitableEvent ran;

    for (size_t i = 0; i < numThreads; ++i)
        pool.addJob (new EndThreadJob (lock, ended, ran), true);

    for (;;)
    {
        {
            const juce::ScopedLock sl (lock);
            if (ended.size() >= numThreads)
                break;
        }
        ran.wait (100);
    }

    // Each thread deletes its job before it looks at its exit flag, so none touches ours after this.
    for (auto* thread : ended)
        thread->waitForThreadToExit (-1);
}
} // namespace util
