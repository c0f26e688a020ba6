#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace UI
{
/** How many device input channels an audio track needs so that its channel (pair) exists: its
    "inputChannel" (0 when missing or negative) plus 1, or plus 2 with "stereoInput"; 1 for an
    invalid tree. Never above 16, the most the engine opens. */
int requiredInputChannelsFor (const juce::ValueTree& track);

/** "Audio input ready", ": " and the device name when there is one, then the latency with one
    decimal and " ms round-trip" in brackets. */
juce::String formatAudioInputReady (const juce::String& deviceName, double latencyMs);
} // namespace UI
