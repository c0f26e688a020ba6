/*
 * Builds and limits pad settings by value. A fresh pad gets a root that matches its trigger note,
 * and clamping works on a copy, so the original settings stay unchanged. Names, paths, the key
 * code and the flags pass through as they are.
 */
#include "engine/pads/MpcPadSettings.h"

#include <cmath>

namespace hxv
{
namespace
{
// An infinity also takes the fallback here; jlimit alone would pin it to a bound.
float limitOrDefault (float low, float high, float value, float fallback)
{
    return std::isfinite (value) ? juce::jlimit (low, high, value) : fallback;
}
} // namespace

MpcPadSettings MpcPadSettings::forNote (int midiNote)
{
    MpcPadSettings pad;
    pad.midiNote = juce::jlimit (0, 127, midiNote);
    // Read from the clamped note, so 200 gives 127 for both.
    pad.rootNote = pad.midiNote;
    return pad;
}

MpcPadSettings MpcPadSettings::clamped() const
{
    const MpcPadSettings fresh;
    auto pad = *this;

    pad.midiNote = juce::jlimit (0, 127, midiNote);
    pad.sourceType = juce::jlimit ((int) noSource, (int) libraryInstrument, sourceType);
    pad.rootNote = juce::jlimit (0, 127, rootNote);
    pad.volume = limitOrDefault (0.0f, 1.5f, volume, fresh.volume);
    pad.gainDb = limitOrDefault (-24.0f, 24.0f, gainDb, fresh.gainDb);
    pad.pan = limitOrDefault (-1.0f, 1.0f, pan, fresh.pan);
    pad.tune = limitOrDefault (-24.0f, 24.0f, tune, fresh.tune);
    pad.muteGroup = juce::jlimit (0, maxMuteGroup, muteGroup);

    // A bad target becomes none instead of the nearest pad: clamping 20 to 15 would cut a pad that
    // was not chosen.
    for (auto& target : pad.muteTargets)
        if (target < 0 || target > 15)
            target = -1;

    pad.playMode = juce::jlimit ((int) oneShot, (int) noteOn, playMode);
    pad.polyphonyMode = juce::jlimit ((int) poly, (int) mono, polyphonyMode);
    // Only negative ends are corrected; the order of the two is not checked here.
    pad.sliceStartSample = juce::jmax ((juce::int64) 0, sliceStartSample);
    pad.sliceEndSample = juce::jmax ((juce::int64) 0, sliceEndSample);
    pad.sampleStartFrac = limitOrDefault (0.0f, 1.0f, sampleStartFrac, fresh.sampleStartFrac);
    pad.sampleEndFrac = limitOrDefault (0.0f, 1.0f, sampleEndFrac, fresh.sampleEndFrac);
    pad.attackMs = limitOrDefault (0.0f, 5000.0f, attackMs, fresh.attackMs);
    pad.decayMs = limitOrDefault (0.0f, 10000.0f, decayMs, fresh.decayMs);
    pad.releaseMs = limitOrDefault (2.0f, 5000.0f, releaseMs, fresh.releaseMs);
    pad.filterCutoffHz = limitOrDefault (80.0f, 20000.0f, filterCutoffHz, fresh.filterCutoffHz);
    return pad;
}
} // namespace hxv
