#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** A lock as a render takes it. An offline render waits. A live one retries for at most
    liveWaitSeconds, longer than another holder keeps it for a swap, and otherwise leaves the
    block to the holder (a plug-in's state call, a loader's swap) rather than stall every track. */
class RenderLock
{
public:
    static constexpr double liveWaitSeconds = 0.0002;

    RenderLock (const juce::CriticalSection& section, bool waits) noexcept : lock (section)
    {
        if (waits)
        {
            lock.enter();
            locked = true;
            return;
        }

        if ((locked = lock.tryEnter()))
            return;

        const auto start = juce::Time::getHighResolutionTicks();
        const auto limit = juce::Time::secondsToHighResolutionTicks (liveWaitSeconds);

        while (! (locked = lock.tryEnter()) && juce::Time::getHighResolutionTicks() - start < limit)
        {
        }
    }

    ~RenderLock()
    {
        if (locked)
            lock.exit();
    }

    bool isLocked() const noexcept { return locked; }

    RenderLock (const RenderLock&) = delete;
    RenderLock& operator= (const RenderLock&) = delete;

private:
    const juce::CriticalSection& lock;
    bool locked = false;
};
} // namespace hxv
