#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace bench
{
/** Runs the message loop until the condition holds; false when the deadline passed first. */
inline bool pumpUntil (const std::function<bool()>& condition, double timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }

    return true;
}
} // namespace bench
