#include "engine/core/DeviceTeardown.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace hxv
{
namespace
{
struct Teardown
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false, abandoned = false;
    std::unique_ptr<juce::AudioDeviceManager> manager;
};

/** Late teardowns, collected on the message thread once their close has ended. JUCE deletes the
    list on the message thread at shutdown, before the message manager goes. */
class LateTeardowns : private juce::Timer, public juce::DeletedAtShutdown
{
public:
    static LateTeardowns& get()
    {
        if (current == nullptr)
            current = new LateTeardowns();
        return *current;
    }

    void add (std::shared_ptr<Teardown> teardown)
    {
        pending.push_back (std::move (teardown));
        if (!isTimerRunning())
            startTimer (50);
    }

    ~LateTeardowns() override
    {
        stopTimer();
        collect();

        // Still closing: nothing on the message thread can delete these any more.
        for (auto& teardown : pending)
        {
            const std::lock_guard<std::mutex> lock (teardown->mutex);
            teardown->abandoned = true;
        }

        current = nullptr;
    }

private:
    void timerCallback() override
    {
        collect();
        if (pending.empty())
            stopTimer();
    }

    void collect()
    {
        for (auto it = pending.begin(); it != pending.end();)
        {
            std::unique_ptr<juce::AudioDeviceManager> closed;
            bool finished = false;
            {
                const std::lock_guard<std::mutex> lock ((*it)->mutex);
                finished = (*it)->finished;
                if (finished)
                    closed = std::move ((*it)->manager);
            }

            if (!finished)
            {
                ++it;
                continue;
            }

            closed.reset();
            it = pending.erase (it);
        }
    }

    static inline LateTeardowns* current = nullptr;
    std::vector<std::shared_ptr<Teardown>> pending;
};
} // namespace

bool closeDeviceWithin (juce::AudioDeviceManager& manager,
                        int budgetMs,
                        const std::function<std::unique_ptr<juce::AudioDeviceManager>()>& takeManager)
{
    auto teardown = std::make_shared<Teardown>();
    std::thread worker (
        [teardown, &manager]
        {
            // The manager outlives this call: the caller keeps it until the close is done, or
            // hands it to the teardown, which deletes it only after `finished` is set.
            manager.closeAudioDevice();

            const std::lock_guard<std::mutex> lock (teardown->mutex);
            teardown->finished = true;
            if (teardown->abandoned)
                teardown->manager.release(); // the process is ending; never deleted off the message thread
            teardown->done.notify_all();
        });

    {
        std::unique_lock<std::mutex> lock (teardown->mutex);
        if (teardown->done.wait_for (lock,
                                     std::chrono::milliseconds (budgetMs),
                                     [&] { return teardown->finished; }))
        {
            lock.unlock();
            worker.join();
            return true;
        }
    }

    auto orphan = takeManager();
    {
        const std::lock_guard<std::mutex> lock (teardown->mutex);
        teardown->manager = std::move (orphan);
    }
    LateTeardowns::get().add (teardown);
    worker.detach();
    return false;
}
} // namespace hxv
