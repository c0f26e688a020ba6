#pragma once

/*  The engine's effect chains of the instrument tracks and the buses.

    What it owns: the four bus chains (drums, bass, melodic, master), each behind its own spin
    lock; the chains retired from a track or a bus, kept until no render holds them; the rate and
    block size new chains are built for. A track's chain lives on its slot; this part swaps it.

    What it must never do: destroy a chain on the audio thread (a swapped-out chain goes to the
    retired list, and only releaseRetiredFxChains frees it), or build processors under a lock.

    Threads: chains are built, swapped and retired on the message thread (and an offline render's
    thread); the render copies the bus chains' pointers under their locks at a block's start.
*/

#include "dsp/TrackFxChain.h"
#include "engine/slots/TrackSlots.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace hxv
{
class FxChains
{
public:
    explicit FxChains (TrackSlots& slots) : trackSlots (slots) {}

    /** "drums", "bass", "melodic" or "master" (any case), else -1. */
    static int busIndexForName (const juce::String& name);
    bool setBusFxChain (const juce::String& busName, const juce::var& units);
    bool setBusFxParameter (const juce::String& busName, const juce::String& unitId, const juce::String& key, float value);
    juce::String getBusFxChainState (const juce::String& busName) const;
    bool setTrackFxChain (int track, const juce::var& units);
    bool setTrackFxParameter (int track, const juce::String& unitId, const juce::String& key, float value);
    void clearTrackFxChain (int track);
    /** Destroys retired chains that no render holds any more; never on the audio thread. */
    int releaseRetiredFxChains();
    void clearAllFxChains();
    void resetAllFxChains();
    std::shared_ptr<TrackFxChain> getBusFxChain (int bus) const;

    /** For a new rate or block size: rebuilds the chains that no longer fit and resets the rest;
        a slot's chain is rebuilt outside the slot list's lock. */
    void prepare (double rate, int block);

private:
    std::shared_ptr<TrackFxChain> exchangeBusFxChain (int bus, std::shared_ptr<TrackFxChain> chain);
    void retireFxChain (std::shared_ptr<TrackFxChain> chain);
    bool replaceChain (std::shared_ptr<TrackFxChain> current, const juce::var& units,
                       const std::function<std::shared_ptr<TrackFxChain> (std::shared_ptr<TrackFxChain>)>& exchange);

    TrackSlots& trackSlots;
    std::array<juce::SpinLock, 4> busChainLocks;
    std::array<std::shared_ptr<TrackFxChain>, 4> busChains;
    juce::SpinLock retiredChainsLock;
    std::vector<std::shared_ptr<TrackFxChain>> retiredChains;
    double chainSampleRate = 44100.0;
    int chainBlockSize = 512;
};
} // namespace hxv
