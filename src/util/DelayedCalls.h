#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace util
{
/** One-shot calls on the message thread after a delay, like juce::Timer::callAfterDelay, but owned:
    the calls still pending when the owner goes are cancelled and freed, so none outlives what it
    would call or is left behind at exit. Calls may be scheduled from any thread. */
class DelayedCalls
{
public:
    DelayedCalls();
    ~DelayedCalls();

    void callAfterDelay (int milliseconds, std::function<void()> function);
    void cancelAll();
    int getNumPending() const;

private:
    class Call;
    void finished (Call* call);

    juce::CriticalSection lock;
    std::vector<std::unique_ptr<Call>> pending;

    JUCE_DECLARE_NON_COPYABLE (DelayedCalls)
};
} // namespace util
