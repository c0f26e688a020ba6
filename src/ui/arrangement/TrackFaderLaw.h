#pragma once

#include <juce_core/juce_core.h>

namespace UI
{
/** The track fader law: unity gain at position 0.75, -60 dB at 0.02, +12 dB at 1. */
float faderPositionToGain (float position);
float gainToFaderPosition (float gain);
/** "-inf", "0.0 dB" or a signed value with one decimal followed by " dB". */
juce::String formatGainAsDecibels (float gain);
} // namespace UI
