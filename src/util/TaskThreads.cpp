/*
 * Runs each task on its own std::thread and keeps that thread in a locked list until it is joined.
 * A task's last act is to set the done flag of its entry, which isBusy reads and joinFinished uses
 * to pick threads that are about to end. Joins are made outside the lock, so a slow one never
 * holds up isBusy.
 */
#include "util/TaskThreads.h"

#include <system_error>

namespace util
{
TaskThreads::TaskThreads() = default;

TaskThreads::~TaskThreads()
{
    std::list<Task> remaining;
    {
        const juce::ScopedLock sl (lock);
        remaining.swap (tasks);
    }

    for (auto& task : remaining)
        if (task.thread.joinable())
            task.thread.join();
}

bool TaskThreads::start (std::function<void()> task)
{
    joinFinished();

    const juce::ScopedLock sl (lock);
    // A std::list never moves its entries, so the reference to done stays good while others come
    // and go.
    auto& entry = tasks.emplace_back();

    try
    {
        entry.thread = std::thread ([&done = entry.done, task = std::move (task)]
                                    {
                                        task();
                                        done.store (true, std::memory_order_release);
                                    });
    }
    catch (const std::system_error&)
    {
        // An entry without a thread would never be done, and isBusy would stay true.
        tasks.pop_back();
        return false;
    }

    return true;
}

bool TaskThreads::isBusy() const
{
    const juce::ScopedLock sl (lock);

    for (const auto& task : tasks)
        if (! task.done.load (std::memory_order_acquire))
            return true;

    return false;
}

void TaskThreads::joinFinished()
{
    std::list<Task> finished;
    {
        const juce::ScopedLock sl (lock);

        for (auto it = tasks.begin(); it != tasks.end();)
        {
            auto next = std::next (it);

            if (it->done.load (std::memory_order_acquire))
                finished.splice (finished.end(), tasks, it);

            it = next;
        }
    }

    for (auto& task : finished)
        task.thread.join();
}
} // namespace util
