#pragma once

#include <juce_core/juce_core.h>

namespace util
{
/** Asks every job of the pool to stop, waits for them, then has each of the pool's threads end
    itself and waits for it: no thread is killed. juce::ThreadPool's own destructor gives a thread
    500 ms to wake before killing it, which a loaded machine exceeds. Call it in the owner's
    destructor, before the pool goes; the jobs must watch shouldExit(). */
void stopPoolWithoutKill (juce::ThreadPool& pool);
} // namespace util
