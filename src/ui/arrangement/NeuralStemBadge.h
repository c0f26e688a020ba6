#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace UI
{
/** A neural stem: the track's name holds "neural" or "stem", or the clip's file lies in a "stems"
    folder or is named "neural_stem_...", each in any letter case and with either slash. */
bool isNeuralStem (const juce::String& trackName, const juce::String& clipPath);

/** Draws the "STEM" badge at the right end of a clip's header when the header is wide enough;
    returns the width it took (0 when it drew nothing). */
float paintNeuralStemBadge (juce::Graphics& g, juce::Rectangle<float> header);
} // namespace UI
