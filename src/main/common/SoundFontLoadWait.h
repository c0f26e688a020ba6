#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>

namespace hxv
{
class AudioEngine;
}

/** Holds steps that set tracks' programs from the General MIDI font while the engine still reads
    it: run at once they would wait for the font's loader on the message thread, the window standing
    still for as long as the font takes (seconds for a big one). Held steps run in their order once
    the read is done, polled on a short timer with the message loop running. Message thread only. */
class SoundFontLoadWait : private juce::Timer
{
public:
    explicit SoundFontLoadWait (hxv::AudioEngine& engine);
    ~SoundFontLoadWait() override;

    /** Runs the step now when the font is not being read and nothing is held, else after the read
        and every step held before it. */
    void runOnceLoaded (std::function<void()> step);
    bool isWaiting() const noexcept { return ! held.empty(); }
    /** Forgets the held steps (what they would open has been replaced). */
    void drop();

private:
    bool stillLoading() const;
    void timerCallback() override;

    hxv::AudioEngine& engine;
    std::deque<std::function<void()>> held;
};
