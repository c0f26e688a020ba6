#pragma once

#include "support/TestSupport.h"

#include <atomic>
#include <memory>

namespace testsupport
{
/** Runs the message loop until a message posted now has been delivered, so whatever was posted
    before it (an async update, a callAsync) has run by then: the sign that lets a test check that
    something did not happen, or use work it cannot see otherwise. False after a generous time. */
inline bool runMessagesPostedSoFar()
{
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([delivered] { delivered->store (true); });
    return runUntil ([delivered] { return delivered->load(); });
}

/** Runs the message loop until the timers and delayed calls started up to `delayMs` before now
    have fired: one due as late, started after them, fires after them. */
inline bool runTimersDueWithin (int delayMs)
{
    auto fired = std::make_shared<std::atomic<bool>> (false);
    juce::Timer::callAfterDelay (delayMs, [fired] { fired->store (true); });
    return runUntil ([fired] { return fired->load(); });
}
} // namespace testsupport
