/*
 * Steps either run at once or join a queue that a repeating timer empties from the front once the
 * default font's read is over.
 */
#include "main/common/SoundFontLoadWait.h"

#include "engine/AudioEngine.h"

namespace
{
constexpr int pollMs = 15;
} // namespace

SoundFontLoadWait::SoundFontLoadWait (hxv::AudioEngine& e) : engine (e) {}

SoundFontLoadWait::~SoundFontLoadWait() { stopTimer(); }

bool SoundFontLoadWait::stillLoading() const
{
    return engine.getInstruments().isDefaultSoundFontLoadingOrLoaded() && ! engine.getInstruments().isDefaultSoundFontLoaded();
}

void SoundFontLoadWait::runOnceLoaded (std::function<void()> step)
{
    if (held.empty() && ! stillLoading())
    {
        step();
        return;
    }

    held.push_back (std::move (step));
    startTimer (pollMs);
}

void SoundFontLoadWait::drop()
{
    held.clear();
    stopTimer();
}

void SoundFontLoadWait::timerCallback()
{
    if (stillLoading())
        return;

    stopTimer();

    // A step may drop the rest or hold a new one.
    while (! held.empty())
    {
        // Taken out and popped before it is called, because the step itself may clear or extend
        // the queue.
        const auto next = std::move (held.front());
        held.pop_front();
        next();
    }
}
