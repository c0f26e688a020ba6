#pragma once

#include "engine/AudioEngine.h"
#include "engine/pads/MpcPadSampler.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <thread>

namespace hxv
{
// Tests hold these locks from another thread, as the message thread would, and reach what the
// app reaches only through the render.
struct MpcPadSamplerLockHolder
{
    static const juce::CriticalSection& lockOf (const MpcPadSampler& sampler) { return sampler.lock; }
};

struct AudioEngineLockHolder
{
    static const juce::CriticalSection& slotListLockOf (const AudioEngine& engine) { return engine.getSlots().getListLock(); }
    /** The pad controller's output, which the app reaches only through the pads and MIDI input. */
    static PadControllerOutput& padControllerOf (AudioEngine& engine) { return engine.padControllerOutput; }
    /** The end of content the render saw, which starts the fade to stop. */
    static void setAutoStopPending (AudioEngine& engine, bool pending) { engine.autoStopPending.store (pending); }
};
} // namespace hxv

namespace enginetest
{
/** Runs the work on another thread while this one holds the lock; true when it returned meanwhile. */
inline bool returnsWhileHeld (const juce::CriticalSection& lock, const std::function<void()>& work)
{
    juce::WaitableEvent returned;
    std::thread other;
    bool inTime = false;
    {
        const juce::ScopedLock held (lock);
        other = std::thread ([&]
                             {
                                 work();
                                 returned.signal();
                             });
        inTime = returned.wait (10000);
    }
    other.join();
    return inTime;
}
} // namespace enginetest
