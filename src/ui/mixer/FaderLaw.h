#pragma once

#include "dsp/MixLimits.h"

#include <juce_core/juce_core.h>

namespace UI
{
/** The fader law of every mixer strip and track header: unity gain at position 0.75, -60 dB at
    0.02 (a linear ramp to silence below), +12 dB at the top. Gains are linear; NaN and infinite
    input give 0 unless a function says otherwise. */
float faderPositionToGain (float position);
float gainToFaderPosition (float gain);
float dbToFaderPosition (float db);
/** 0 at or below -100 dB, the top gain at or above +12 dB. */
float faderDbToGain (float db);
/** "-inf", "0.0 dB" or a signed value with one decimal followed by " dB"; never above +12 dB. */
juce::String formatGainAsDecibels (float gain);
/** Height of a meter bar: linear in dB over -60..0 dB. */
float gainToMeterFraction (float gain);
} // namespace UI
