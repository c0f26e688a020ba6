/*
 * Each scheduled function waits in a one-shot timer held in a list under the lock. When it fires,
 * the timer has itself removed and freed, then runs the function; cancelling empties the list and
 * stops the timers still waiting.
 */
#include "util/DelayedCalls.h"

#include <algorithm>

namespace util
{
class DelayedCalls::Call : private juce::Timer
{
public:
    Call (DelayedCalls& ownerToUse, std::function<void()> functionToCall)
        : owner (ownerToUse), function (std::move (functionToCall))
    {
    }

    ~Call() override { stopTimer(); }

    void start (int milliseconds) { startTimer (juce::jmax (1, milliseconds)); }
    void cancel() { stopTimer(); }

private:
    void timerCallback() override
    {
        stopTimer();
        // Moved to a local first: finished frees this object with its members, so only locals may
        // be used after it.
        auto toCall = std::move (function);
        owner.finished (this); // deletes this
        if (toCall)
            toCall();
    }

    DelayedCalls& owner;
    std::function<void()> function;
};

DelayedCalls::DelayedCalls() = default;

DelayedCalls::~DelayedCalls() { cancelAll(); }

void DelayedCalls::callAfterDelay (int milliseconds, std::function<void()> function)
{
    // Held through the start as well, so cancelAll cannot free the new call in between.
    const juce::ScopedLock sl (lock);
    pending.push_back (std::make_unique<Call> (*this, std::move (function)));
    pending.back()->start (milliseconds);
}

void DelayedCalls::cancelAll()
{
    std::vector<std::unique_ptr<Call>> cancelled;
    {
        const juce::ScopedLock sl (lock);
        cancelled.swap (pending);
    }

    for (auto& call : cancelled)
        call->cancel();
}

int DelayedCalls::getNumPending() const
{
    const juce::ScopedLock sl (lock);
    return (int) pending.size();
}

void DelayedCalls::finished (Call* call)
{
    // Declared outside the locked block, so the call is destroyed after the lock is released.
    std::unique_ptr<Call> done;
    {
        const juce::ScopedLock sl (lock);
        const auto it = std::find_if (pending.begin(), pending.end(), [call] (const auto& p) { return p.get() == call; });

        if (it == pending.end())
            return;

        done = std::move (*it);
        pending.erase (it);
    }
}
} // namespace util
