/*
 * Turns slice ranges over one shared sample into pad assignments. The ranges are clamped, filtered
 * and ordered before the lock is taken; the pads are then rewritten under it, and the lock-free
 * trigger words are refreshed once at the end. Samples the pads let go of are collected in a list
 * that outlives the lock.
 */
#include "engine/pads/MpcPadSampler.h"

#include <algorithm>
#include <cmath>

namespace hxv
{
int MpcPadSampler::assignSlicesToPads (PadSampleData sample, const std::vector<ChopSliceRange>& slices,
                                       const PadSlicePlacement& placement)
{
    if (sample == nullptr || sample->getNumSamples() < 1 || sample->getNumChannels() < 1)
        return 0;

    const juce::int64 length = sample->getNumSamples();
    std::vector<ChopSliceRange> usable;

    // Each range is copied, so the caller's list stays as it was. With 1000 frames, 900 to 1200
    // becomes 900 to 1000, while 1100 to 1200 collapses and is dropped.
    for (auto [start, end] : slices)
    {
        start = juce::jlimit<juce::int64> (0, length, start);
        end = juce::jlimit<juce::int64> (0, length, end);

        if (end > start)
            usable.emplace_back (start, end);
    }

    if (placement.reverse)
        std::reverse (usable.begin(), usable.end());

    const int startPad = juce::jlimit (0, numPads - 1, placement.startPad);
    // Slices that do not fit are left out: six slices from start pad 12 fill pads 12 to 15, and
    // the result is 4.
    const int count = juce::jmin ((int) usable.size(), numPads - startPad);

    if (count <= 0)
        return 0;

    // Declared before the lock so that it is destroyed after the lock is left, which keeps the
    // freeing of old samples outside it.
    std::vector<PadSampleData> retired;
    retired.reserve (numVoices + numPads);
    const juce::ScopedLock sl (lock);

    for (int i = 0; i < count; ++i)
    {
        const int pad = startPad + i;
        auto& entry = pads[(size_t) pad];
        stopVoicesOfPadLocked (pad, &retired);
        retired.push_back (std::move (entry.sample));
        entry.sample = sample;

        auto& s = entry.settings;
        s.sourceType = MpcPadSettings::sampleFile;
        s.name = "Slice " + juce::String (i + 1);
        s.sliceStartSample = usable[(size_t) i].first;
        s.sliceEndSample = usable[(size_t) i].second;
        s.sampleStartFrac = 0.0f;
        s.sampleEndFrac = 1.0f;
        s.rootNote = s.midiNote;
        s.polyphonyMode = MpcPadSettings::mono;
        s.muteGroup = juce::jlimit (0, MpcPadSettings::maxMuteGroup, placement.muteGroup);
        // The finite test is needed because jlimit hands a NaN straight back.
        s.gainDb = std::isfinite (placement.gainDb) ? juce::jlimit (-24.0f, 24.0f, placement.gainDb) : 0.0f;
        s.tune = std::isfinite (placement.tuneSemitones) ? juce::jlimit (-24.0f, 24.0f, placement.tuneSemitones) : 0.0f;
        s.playMode = placement.gated ? MpcPadSettings::noteOn : MpcPadSettings::oneShot;
        s.reverse = placement.reverse;
    }

    // A fresh chop from the first pad leaves no pads of an older kit behind it.
    if (startPad == 0)
        for (int pad = count; pad < numPads; ++pad)
        {
            stopVoicesOfPadLocked (pad, &retired);
            retired.push_back (std::move (pads[(size_t) pad].sample));
            pads[(size_t) pad].settings = defaultPadSettings (pad);
        }

    // Must run before the lock is left, or the lock-free readers would go on seeing the old pads.
    refreshTriggersLocked();
    return count;
}
} // namespace hxv
