#pragma once

#include <juce_core/juce_core.h>

namespace hxv
{
/** The mix bus of a MIDI track from its index, name and instrument id: "drums", "bass" or "melodic".
    Index 9 (the General MIDI drum channel) is always "drums"; pass -1 to leave that rule out. */
juce::String classifyTrackBus (int trackIndex, const juce::String& name, const juce::String& instrumentId);

/** "drums" 0, "bass" 1, "melodic" 2, anything else -1 (trimmed and lower-cased first). */
int busIndexForRole (const juce::String& role);
} // namespace hxv
