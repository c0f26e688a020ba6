#pragma once

#include <juce_core/juce_core.h>

/* Keyword rules that turn a project's loose texts (track names, General MIDI programs, genres) into
   instrument and reverb decisions. Every text is trimmed and lower-cased first; each rule is a pure
   function usable from any thread. Programs are 0-based, negative meaning none; channel 9 is drums. */
namespace hxv
{
/** The General MIDI program a track name suggests, -1 when no keyword matches. */
int gmProgramFromName (const juce::String& name);

/** Empty, or "track " followed by digits only. */
bool isGenericTrackName (const juce::String& name);
bool isBassName (const juce::String& name);
bool isDrumName (const juce::String& name);

/** Whether a track whose suggested instrument is a built-in synth preset keeps its GM program. */
bool prefersGmOverBuiltInPreset (int program, int channel, const juce::String& trackName,
                                 const juce::String& genre, const juce::String& presetId);

/** Whether a track whose suggested instrument is a sampled catalogue item keeps its GM program. */
bool prefersGmOverSampledItem (int program, int channel, const juce::String& trackName,
                               const juce::String& genre, const juce::String& sourceType,
                               const juce::String& family, const juce::String& canonicalRole);

/** The track's send A (reverb) level, 0..1, from its role and the genre. */
float defaultReverbSendForTrack (const juce::String& genre, const juce::String& trackName, int program,
                                 int channel);

struct ReverbCharacter
{
    float roomSize = 0.5f;
    float damping = 0.52f;
};

/** Room size and damping of the send A reverb for a genre. */
ReverbCharacter genreReverbCharacter (const juce::String& genre);
} // namespace hxv
