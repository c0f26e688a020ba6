#pragma once

#include <juce_core/juce_core.h>

/* Word-token tests on a track's name and instrument id, for the bed render, the workspace and the
   generation workflow. Pure functions, any thread. */
namespace hxv
{
/** Appends the lower-cased ASCII words of the text, split at other characters and at camel-case
    boundaries ("synthLead" gives "synth", "lead"; "808Bass" gives "808", "bass"). */
void splitNameTokens (const juce::String& text, juce::StringArray& tokens);

/** A token of at least three characters made of "ld" and digits, as in "ld1". */
bool hasNumberedLeadToken (const juce::StringArray& tokens);

/** True for drums and bass. channel is the track's 0-based MIDI channel, -1 for none. */
bool isRhythmSectionTrack (const juce::String& name, const juce::String& instrumentId, int channel);

/** True when the track has the role, one of "lead", "synth_lead", "solo", "vocal_texture", "choir",
    "strings", "pad", "brass", "guitar", "woodwinds"; false for any other role. */
bool trackHasRole (const juce::String& name, const juce::String& instrumentId, const juce::String& role);
} // namespace hxv
