#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <list>
#include <thread>

namespace util
{
/** Threads for one-off background tasks, each owned here until it is joined: a finished task's thread
    is joined when the next one starts, and the destructor waits for those still running. Unlike
    juce::Thread::launch, no thread object deletes itself while its own lock is held. A task that may
    run long must watch a flag of its owner's and return when the owner goes. */
class TaskThreads
{
public:
    TaskThreads();
    ~TaskThreads();

    /** False when no thread could be started; the task is then not run. */
    bool start (std::function<void()> task);

    /** True while a task started here has not returned. */
    bool isBusy() const;

private:
    struct Task
    {
        std::thread thread;
        std::atomic<bool> done { false };
    };

    void joinFinished();

    mutable juce::CriticalSection lock;
    std::list<Task> tasks;

    JUCE_DECLARE_NON_COPYABLE (TaskThreads)
};
} // namespace util
