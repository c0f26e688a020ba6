#pragma once

#include <juce_core/juce_core.h>

namespace instrumenttest
{
/** The test tree's VST3 instrument bundle ("OrvaneTestSynth.vst3"). */
juce::File testSynthBundle();
/** A bundle laid out as a VST3 whose module aborts the process that loads it. */
juce::File crashingBundle();
/** Copies both bundles into the folder; returns false when one is missing. */
bool copyTestPluginsInto (const juce::File& folder);
} // namespace instrumenttest
