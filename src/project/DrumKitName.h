#pragma once

#include <juce_core/juce_core.h>

namespace Project
{
/** Whether a track with this name and instrument id is a drum track (a pad track never is). */
bool isDrumKitName (const juce::String& trackName, const juce::String& instrumentId);
} // namespace Project
