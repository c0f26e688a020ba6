#pragma once

#include "dsp/TrackFxChain.h"

namespace hxv
{
/** True when the unit type text names that type by its id or an alias. */
bool isCompressorUnit (const juce::String& type);
bool isSaturationUnit (const juce::String& type);
bool isLimiterUnit (const juce::String& type);
bool isReverbUnit (const juce::String& type);

/** Sets a gain the unit owns rather than its processor (a compressor's "makeup", a saturation's
    "output", a limiter's input "gain"), clamped to its described range. False, and nothing
    changes, for any other key. The gains are atomics, so any thread may call. */
bool setUnitGain (FxChainUnit& unit, const juce::String& key, float decibels);
} // namespace hxv
