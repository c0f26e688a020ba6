#pragma once

#include "dsp/TrackFxChain.h"

#include <initializer_list>

namespace hxv
{
/** True when the unit type is one of the names. Types are compared as the builder stored them:
    trimmed and lower case. */
bool isUnitType (const juce::String& type, std::initializer_list<const char*> names);

bool isCompressorUnit (const juce::String& type);
bool isSaturationUnit (const juce::String& type);
bool isLimiterUnit (const juce::String& type);
bool isReverbUnit (const juce::String& type);

/** Sets a gain the unit owns rather than its processor: a compressor's "makeup" (-12..24 dB), a
    saturation's "output" or "output_db" (-12..12 dB) or a limiter's input "gain" (0..18 dB).
    False, and nothing changes, for any other key. The gains are atomics, so any thread may call. */
bool setUnitGain (FxChainUnit& unit, const juce::String& key, float decibels);
} // namespace hxv
