#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** What a role-filtered bed render did; filled on every way out with what was known so far. */
struct BedRenderResult
{
    bool written = false;
    juce::int64 numSamples = 0;
    float peak = 0.0f;
    float rms = 0.0f;
    int mutedTrackSlots = 0;
    int mutedAudioTracks = 0;
    juce::StringArray mutedTrackNames;
    bool renderedMidiOverMaster = false;
    bool audioFileOnly = false;
    bool roleCoversAllPlaying = false;
    bool fullMix = false;
};
} // namespace hxv
